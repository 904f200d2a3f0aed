// One printed page: the dialogs, the choice between printer and PDF file,
// and the German messages for what fails on the way.
#include "app/print/printing.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/platform/file_replacement.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

QString fromUtf8(const char* text) { return QString::fromUtf8(text); }

// The page of a real printer is the printer itself; a printer that ends
// up in its error state did not take the job.
class PrinterTarget : public PageTarget {
public:
    explicit PrinterTarget(QPrinter& printer) : printer_(printer) {}
    QPaintDevice* device() override { return &printer_; }
    // Asked after the painter has ended. Only Error and Aborted count as refused; an Idle or still
    // Active printer has taken the job.
    bool finish() override {
        const QPrinter::PrinterState state = printer_.printerState();
        return state != QPrinter::Error && state != QPrinter::Aborted;
    }
    void abandon() override { printer_.abort(); }
    QString refusal() const override {
        const QString name = printer_.printerName();
        return name.isEmpty() ? fromUtf8(kRefusedUnnamedText) : fromUtf8(kRefusedText).arg(name);
    }

private:
    QPrinter& printer_;
};

// A PDF file through the save every writer of the program uses: the page
// is drawn into memory and the file replaced only when it is complete. The
// target is checked when the target is opened, before anything is drawn.
class PdfTarget : public PageTarget {
public:
    // out_ is declared before the other members and so opens first; an IoError from it leaves the
    // constructor before any buffer or writer exists, and openPdf turns it into the message.
    PdfTarget(const QString& file, const QPageLayout& layout, const QString& title)
        : out_(QFile::encodeName(file).toStdString()), name_(file) {
        buffer_.open(QIODevice::WriteOnly);
        // The writer keeps a pointer to buffer_, so buffer_ is declared before it and outlives it.
        // Resolution and layout are set here because they must stand before a painter begins on
        // the device.
        writer_ = std::make_unique<QPdfWriter>(&buffer_);
        writer_->setResolution(kPdfResolution);
        writer_->setPageLayout(layout);
        writer_->setTitle(title);
        writer_->setCreator(QStringLiteral("TAVO"));
    }

    QString refusal() const override {
        return fromUtf8(kPdfNotWritableText).arg(QDir::toNativeSeparators(name_), QString::fromStdString(failure_));
    }
    QPaintDevice* device() override { return writer_.get(); }
    bool finish() override {
        writer_.reset();  // the writer flushes nothing more once its painter has ended
        const QByteArray& bytes = buffer_.data();
        try {
            out_.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            out_.commit();
        } catch (const IoError& e) {
            // Kept for refusal(), which PrintPages calls once finish() has returned false.
            failure_ = e.what();
            return false;
        }
        return true;
    }

private:
    FileReplacement out_;
    QString name_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    // Preset so that refusal() has a reason to name even when the painter could not begin or end
    // and no IoError was caught.
    std::string failure_ = ioErrorText(IoErrorCode::WriteError);
};

// "Messdaten" becomes "Messdaten.pdf", "Plan.PDF" stays as it is, and an empty name becomes
// "TAVO.pdf".
QString withPdfSuffix(QString name) {
    if (name.isEmpty()) name = QStringLiteral("TAVO");
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");
    return name;
}

}  // namespace

// ---- the platform's dialogs ----------------------------------------------------

bool StandardPrintDialogs::print(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    // One page, always all of it.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

bool StandardPrintDialogs::pageSetup(QPrinter& printer, QWidget* parent) {
    QPageSetupDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Druckereinrichtung"));
    return dialog.exec() == QDialog::Accepted;
}

// ---- Printing ------------------------------------------------------------------

Printing::Printing(Ui& ui, PrintDialogs* dialogs)
    : ui_(ui),
      ownDialogs_(dialogs ? nullptr : std::make_unique<StandardPrintDialogs>()),
      dialogs_(dialogs ? dialogs : ownDialogs_.get()),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // The default printer where there is one; without any, the PDF file.
    printer_->setPageOrientation(QPageLayout::Landscape);
}

// Defined here because the header only forward-declares QPrinter, and unique_ptr needs the
// complete type to delete it.
Printing::~Printing() = default;

// The choice is stored in the shared printer, so paper and margins hold for later printouts; the
// orientation does not, since PrintPages sets landscape each time.
bool Printing::PrinterSetup(QWidget* parent) { return dialogs_->pageSetup(*printer_, parent); }

bool Printing::ExecuteDialog(QWidget* parent, const QString& pdfName) {
    const QString before = printer_->outputFileName();
    if (printer_->outputFormat() == QPrinter::PdfFormat) {
        // Only the folder of the last name is reused: after "/a/alt.pdf", the name "Messdaten" is
        // offered as "/a/Messdaten.pdf".
        const QString folder = before.isEmpty() ? QDir::homePath() : QFileInfo(before).absolutePath();
        printer_->setOutputFileName(QDir(folder).filePath(withPdfSuffix(pdfName)));
    }
    if (dialogs_->print(*printer_, parent)) return true;
    // The suggestion was written into the shared printer before the dialog opened, so a cancel has
    // to take it out again. Outside PDF output the name is left alone, because setting it can
    // switch the printer's output format.
    if (printer_->outputFormat() == QPrinter::PdfFormat) printer_->setOutputFileName(before);
    return false;
}

void Printing::fail(const QString& text) const { ui_.message(MsgKind::Error, kErrorCaption, text.toStdString()); }

std::unique_ptr<PageTarget> Printing::printerTarget(QPrinter& printer) {
    return std::make_unique<PrinterTarget>(printer);
}

// The QPrinter only supplies page layout and document name here; the page itself is drawn on
// PdfTarget's own writer. PrintPages must therefore have set the name beforehand.
std::unique_ptr<PageTarget> Printing::openPdf(const QString& file) {
    QPageLayout layout = printer_->pageLayout();
    layout.setOrientation(QPageLayout::Landscape);
    try {
        return std::make_unique<PdfTarget>(file, layout, printer_->docName());
    } catch (const IoError& e) {
        fail(fromUtf8(kPdfNotWritableText).arg(QDir::toNativeSeparators(file), QString::fromUtf8(e.what())));
        return nullptr;
    }
}

// A nullptr result means the message has already been shown, so the caller returns without a
// second one.
std::unique_ptr<PageTarget> Printing::openTarget(QPrinter& printer) {
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    if ((toFile && printer.outputFileName().isEmpty()) || (!toFile && !printer.isValid())) {
        fail(fromUtf8(QPrinterInfo::availablePrinterNames().isEmpty() ? kNoPrinterText : kNoPrinterChosenText));
        return nullptr;
    }
    if (toFile) return openPdf(printer.outputFileName());
    // Built before the state check because its refusal() words the message.
    auto target = printerTarget(printer);
    // A stopped printer takes no jobs.
    if (QPrinterInfo(printer).state() == QPrinter::Error) {
        fail(target->refusal());
        return nullptr;
    }
    return target;
}

bool Printing::PrintPage(const QString& title, const PageDrawer& draw) {
    return PrintPages(title, 1,
                      [&draw](QPainter& painter, int width, int height, int) { draw(painter, width, height); });
}

bool Printing::PrintPages(const QString& title, int pages, const PagesDrawer& draw) {
    // Orientation and name come before openTarget, which copies both into a PDF, and before the
    // painter begins, when a printer still accepts them.
    printer_->setPageOrientation(QPageLayout::Landscape);
    printer_->setDocName(title);
    std::unique_ptr<PageTarget> target = openTarget(*printer_);
    if (!target) return false;

    // Declared after target, so on every return the painter is destroyed before the device it
    // draws on.
    QPainter painter;
    if (!painter.begin(target->device())) {
        fail(target->refusal());
        return false;
    }
    const int width = target->device()->width();
    const int height = target->device()->height();
    try {
        for (int page = 0; page < pages; ++page) {
            // Beginning the painter opens the first page, so three pages need newPage() twice,
            // before indexes 1 and 2.
            if (page > 0) {
                auto* paged = dynamic_cast<QPagedPaintDevice*>(target->device());
                // Thrown into the handler below, so a missing further page drops the whole
                // printout, like an exception from draw.
                if (!paged || !paged->newPage()) throw std::runtime_error("keine weitere Seite");
            }
            draw(painter, width, height, page);
        }
    } catch (const std::exception& e) {
        painter.end();
        target->abandon();
        fail(fromUtf8(kPrintFailedText).arg(QString::fromUtf8(e.what())));
        return false;
    }
    // The order matters: finish() runs only after the painter has ended successfully, so a PDF
    // whose drawing could not be completed never replaces the old file.
    if (!painter.end() || !target->finish()) {
        fail(target->refusal());
        return false;
    }
    return true;
}

// ---- WaitCursorOver --------------------------------------------------------------

WaitCursorOver::WaitCursorOver(QWidget& widget)
    : widget_(&widget), cursor_(widget.cursor()), hadCursor_(widget.testAttribute(Qt::WA_SetCursor)) {
    widget.setCursor(Qt::WaitCursor);
}

WaitCursorOver::~WaitCursorOver() {
    // The QPointer is null if the widget was destroyed in the meantime.
    if (!widget_) return;
    // A widget without a cursor of its own inherits its parent's; setting the saved shape on it
    // would pin that shape, so the setting is removed instead.
    if (hadCursor_)
        widget_->setCursor(cursor_);
    else
        widget_->unsetCursor();
}

}  // namespace tavo
