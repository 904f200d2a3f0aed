// One printed page: the dialogs, the choice between printer and PDF file,
// and the German messages for what fails on the way.
#include "app/print/printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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

// A PDF file written beside the old one and renamed over it when complete
// (following a link, keeping the old file's permissions); where the folder
// takes no new file but the old file may be written, it is written in
// place.
class PdfTarget : public PageTarget {
public:
    PdfTarget(const QString& file, const QPageLayout& layout, const QString& title) : file_(file) {
        file_.setDirectWriteFallback(true);
        if (!file_.open(QIODevice::WriteOnly)) return;
        writer_ = std::make_unique<QPdfWriter>(&file_);
        writer_->setResolution(kPdfResolution);
        writer_->setPageLayout(layout);
        writer_->setTitle(title);
        writer_->setCreator(QStringLiteral("TAVO"));
    }
    ~PdfTarget() override {
        writer_.reset();
        if (file_.isOpen()) file_.cancelWriting();
    }

    bool opened() const { return writer_ != nullptr; }
    QString refusal() const override {
        return fromUtf8(kPdfNotWritableText)
            .arg(QDir::toNativeSeparators(file_.fileName()), fromUtf8(ioErrorText(IoErrorCode::WriteError)));
    }
    QPaintDevice* device() override { return writer_.get(); }
    bool finish() override {
        writer_.reset();  // the writer flushes nothing more once its painter has ended
        return file_.commit();
    }

private:
    QSaveFile file_;
    std::unique_ptr<QPdfWriter> writer_;
};

// What the run-time would have said about a file that could not be
// created: asked of the system again, since the permission bits alone do
// not tell (a read-only mount, a folder that takes no files even from the
// administrator).
IoErrorCode whyNotWritable(const QString& file) {
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists() || !folder.isDir()) return IoErrorCode::PathNotFound;
    if (info.isDir()) return IoErrorCode::AccessDenied;
    if (info.exists()) {
        // Not blocking on a pipe that nobody reads.
        const int fd =
            ::open(QFile::encodeName(info.absoluteFilePath()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return ioErrorFromErrno(errno, IoErrorCode::WriteError);
        ::close(fd);
        return IoErrorCode::WriteError;
    }
    QByteArray probe = QFile::encodeName(QDir(folder.absoluteFilePath()).filePath(QStringLiteral(".tavo-XXXXXX")));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return errno == ENOENT ? IoErrorCode::PathNotFound : ioErrorFromErrno(errno, IoErrorCode::WriteError);
    ::close(fd);
    ::unlink(probe.constData());
    return IoErrorCode::WriteError;
}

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

Printing::~Printing() = default;

bool Printing::PrinterSetup(QWidget* parent) { return dialogs_->pageSetup(*printer_, parent); }

bool Printing::ExecuteDialog(QWidget* parent, const QString& pdfName) {
    const QString before = printer_->outputFileName();
    if (printer_->outputFormat() == QPrinter::PdfFormat) {
        const QString folder = before.isEmpty() ? QDir::homePath() : QFileInfo(before).absolutePath();
        printer_->setOutputFileName(QDir(folder).filePath(withPdfSuffix(pdfName)));
    }
    if (dialogs_->print(*printer_, parent)) return true;
    if (printer_->outputFormat() == QPrinter::PdfFormat) printer_->setOutputFileName(before);
    return false;
}

void Printing::fail(const QString& text) const { ui_.message(MsgKind::Error, kErrorCaption, text.toStdString()); }

std::unique_ptr<PageTarget> Printing::printerTarget(QPrinter& printer) {
    return std::make_unique<PrinterTarget>(printer);
}

std::unique_ptr<PageTarget> Printing::openPdf(const QString& file) {
    QPageLayout layout = printer_->pageLayout();
    layout.setOrientation(QPageLayout::Landscape);
    auto target = std::make_unique<PdfTarget>(file, layout, printer_->docName());
    if (target->opened()) return target;
    fail(
        fromUtf8(kPdfNotWritableText).arg(QDir::toNativeSeparators(file), fromUtf8(ioErrorText(whyNotWritable(file)))));
    return nullptr;
}

std::unique_ptr<PageTarget> Printing::openTarget(QPrinter& printer) {
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    if ((toFile && printer.outputFileName().isEmpty()) || (!toFile && !printer.isValid())) {
        fail(fromUtf8(QPrinterInfo::availablePrinterNames().isEmpty() ? kNoPrinterText : kNoPrinterChosenText));
        return nullptr;
    }
    if (toFile) return openPdf(printer.outputFileName());
    auto target = printerTarget(printer);
    // A stopped printer takes no jobs.
    if (QPrinterInfo(printer).state() == QPrinter::Error) {
        fail(target->refusal());
        return nullptr;
    }
    return target;
}

bool Printing::PrintPage(const QString& title, const PageDrawer& draw) {
    printer_->setPageOrientation(QPageLayout::Landscape);
    printer_->setDocName(title);
    std::unique_ptr<PageTarget> target = openTarget(*printer_);
    if (!target) return false;

    QPainter painter;
    if (!painter.begin(target->device())) {
        fail(target->refusal());
        return false;
    }
    const int width = target->device()->width();
    const int height = target->device()->height();
    try {
        draw(painter, width, height);
    } catch (const std::exception& e) {
        painter.end();
        target->abandon();
        fail(fromUtf8(kPrintFailedText).arg(QString::fromUtf8(e.what())));
        return false;
    }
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
    if (!widget_) return;
    if (hadCursor_)
        widget_->setCursor(cursor_);
    else
        widget_->unsetCursor();
}

}  // namespace tavo
