// The printer that the worksheet and the measurement printouts share, its
// page setup, and the printing of one landscape page through the print
// dialog: to a real printer where one is installed, or into a PDF file.
// Every failure is told in German through Ui; a cancelled dialog changes
// nothing.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace tavo {

class Ui;

// The two printer dialogs, behind one small interface so tests can answer
// them.
class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // The print dialog over `printer` (which printer or which PDF file).
    // False when cancelled; the printer is then as it was.
    virtual bool print(QPrinter& printer, QWidget* parent) = 0;
    // The page setup dialog (paper, margins). False when cancelled.
    virtual bool pageSetup(QPrinter& printer, QWidget* parent) = 0;
};

// The platform's print and page setup dialogs.
class StandardPrintDialogs : public PrintDialogs {
public:
    bool print(QPrinter& printer, QWidget* parent) override;
    bool pageSetup(QPrinter& printer, QWidget* parent) override;
};

// Where a page goes while it is drawn. The painter is begun on device() and
// ended before finish(), which hands the page over (false when that failed).
// Destroyed without finish(), the page is thrown away (`abandon` says so to
// a printer). refusal() is the message for a page the target did not take.
class PageTarget {
public:
    virtual ~PageTarget() = default;
    virtual QPaintDevice* device() = 0;
    virtual bool finish() = 0;
    virtual void abandon() {}
    virtual QString refusal() const = 0;
};

// The German texts of the printing failures.
inline constexpr const char* kNoPrinterText =
    "Es ist kein Drucker installiert. Im Druckdialog kann stattdessen in eine PDF-Datei gedruckt werden.";
inline constexpr const char* kNoPrinterChosenText = "Es ist kein Drucker ausgewählt.";
// %1: the printer's name; the second text for a printer without one.
inline constexpr const char* kRefusedText = "Der Drucker \"%1\" hat den Druckauftrag abgelehnt.";
inline constexpr const char* kRefusedUnnamedText = "Der Drucker hat den Druckauftrag abgelehnt.";
// %1: the file, %2: the run-time's text for what went wrong.
inline constexpr const char* kPdfNotWritableText = "Die Datei \"%1\" kann nicht geschrieben werden: %2.";
// %1: what went wrong.
inline constexpr const char* kPrintFailedText = "Der Druck wurde abgebrochen: %1";
inline constexpr const char* kErrorCaption = "Fehler";

// The resolution of a page printed into a PDF file, in dots per inch.
inline constexpr int kPdfResolution = 600;

class Printing {
public:
    // `dialogs` nullptr: the platform's dialogs.
    explicit Printing(Ui& ui, PrintDialogs* dialogs = nullptr);
    virtual ~Printing();
    Printing(const Printing&) = delete;
    Printing& operator=(const Printing&) = delete;

    QPrinter& printer() const { return *printer_; }
    Ui& ui() const { return ui_; }

    // "Drucker&einrichtung...": the page setup dialog over the shared
    // printer; both printouts use what it chose. False when cancelled.
    bool PrinterSetup(QWidget* parent);

    // The print dialog before a printout. While the printer prints into a
    // file, the file is offered as `pdfName` (a bare name, ".pdf" added
    // when missing) in the folder of the last PDF, else the home folder.
    // False when cancelled; nothing has changed then.
    bool ExecuteDialog(QWidget* parent, const QString& pdfName);

    // Draws one landscape page titled `title` with `draw`, which gets the
    // painter and the page's width and height in device pixels, and hands
    // it to the printer or writes the PDF file (replacing an old file only
    // once the new one is complete). A failure, also one thrown by `draw`,
    // is told through Ui and the page is dropped; false then.
    using PageDrawer = std::function<void(QPainter& painter, int width, int height)>;
    bool PrintPage(const QString& title, const PageDrawer& draw);
    // The same for `pages` pages of one printout; `draw` gets the page's
    // index too. A target that holds one page only refuses more.
    using PagesDrawer = std::function<void(QPainter& painter, int width, int height, int page)>;
    bool PrintPages(const QString& title, int pages, const PagesDrawer& draw);

protected:
    // Where the page goes: the PDF file or the printer the dialog chose;
    // nullptr, told through Ui, when there is neither or the file cannot be
    // created.
    virtual std::unique_ptr<PageTarget> openTarget(QPrinter& printer);
    // The page of a real printer: the printer itself.
    static std::unique_ptr<PageTarget> printerTarget(QPrinter& printer);
    void fail(const QString& text) const;

private:
    std::unique_ptr<PageTarget> openPdf(const QString& file);

    Ui& ui_;
    std::unique_ptr<PrintDialogs> ownDialogs_;
    PrintDialogs* dialogs_;
    std::unique_ptr<QPrinter> printer_;
};

// The hourglass over one window for as long as it lives; the window's own
// pointer shape comes back afterwards, also when printing throws.
class WaitCursorOver {
public:
    explicit WaitCursorOver(QWidget& widget);
    ~WaitCursorOver();
    WaitCursorOver(const WaitCursorOver&) = delete;
    WaitCursorOver& operator=(const WaitCursorOver&) = delete;

private:
    QPointer<QWidget> widget_;
    QCursor cursor_;
    bool hadCursor_;
};

}  // namespace tavo
