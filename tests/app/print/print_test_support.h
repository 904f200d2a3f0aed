// What the printing tests share: print dialogs answered from a script, and
// a look at the PDF files they print through poppler's tools.
#pragma once

#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "app/print/printing.h"

namespace tavo::test {

// One answer of the print dialog: print into `pdfFile`, or cancel.
struct PrintAnswer {
    bool accept = true;
    QString pdfFile;
};

// Answers the print dialog from `prints` and the page setup dialog from
// `setups` (a page size to choose, or nothing to cancel). An empty queue
// cancels. Every call is counted.
class ScriptedPrintDialogs : public PrintDialogs {
public:
    bool print(QPrinter& printer, QWidget*) override {
        ++printAsked;
        offeredFile = printer.outputFileName();
        if (prints.empty()) return false;
        const PrintAnswer answer = prints.front();
        prints.pop_front();
        if (!answer.accept) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(answer.pdfFile);
        return true;
    }
    bool pageSetup(QPrinter& printer, QWidget*) override {
        ++setupAsked;
        if (setups.empty() || !setups.front()) {
            if (!setups.empty()) setups.pop_front();
            return false;
        }
        printer.setPageSize(QPageSize(*setups.front()));
        setups.pop_front();
        return true;
    }

    std::deque<PrintAnswer> prints;
    std::deque<std::optional<QPageSize::PageSizeId>> setups;
    int printAsked = 0;
    int setupAsked = 0;
    QString offeredFile;
};

// Tests never reach a real printer: the shared printer starts out printing
// into files, as on a machine without any.
inline void printIntoFiles(Printing& printing) { printing.printer().setOutputFormat(QPrinter::PdfFormat); }

// Output of one of poppler's tools; empty when it failed.
inline QString runTool(const QString& tool, const QStringList& args) {
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The page count and the first page's size in points, from pdfinfo.
struct PdfInfo {
    int pages = 0;
    QSizeF pageSize;
};

inline PdfInfo pdfInfo(const QString& file) {
    PdfInfo info;
    for (const QString& line : runTool(QStringLiteral("pdfinfo"), {file}).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:"))) info.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith(QStringLiteral("Page size:"))) {
            const QStringList parts = line.mid(10).simplified().split(u' ');
            if (parts.size() >= 3) info.pageSize = QSizeF(parts[0].toDouble(), parts[2].toDouble());
        }
    }
    return info;
}

// The first page as an image of `dpi` dots per inch.
inline QImage pdfPageImage(const QString& file, int dpi, const QString& outBase) {
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), file, outBase});
    return QImage(outBase + QStringLiteral(".png"));
}

// A part of the first page (in pixels of `dpi`) as an image.
inline QImage pdfPagePart(const QString& file, int dpi, const QRect& part, const QString& outBase) {
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-x"), QString::number(part.x()),
             QStringLiteral("-y"), QString::number(part.y()), QStringLiteral("-W"), QString::number(part.width()),
             QStringLiteral("-H"), QString::number(part.height()), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), file, outBase});
    return QImage(outBase + QStringLiteral(".png"));
}

inline QString pdfText(const QString& file) {
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// How the pictures of a PDF are stored, one entry each time one is drawn
// ("image" for lossless, "jpeg", ...), from pdfimages' listing after its
// two header lines; nothing when the tool failed.
inline QStringList pdfImageEncodings(const QString& file) {
    QStringList encodings;
    const QStringList lines =
        runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList columns = lines[i].simplified().split(u' ');
        if (columns.size() > 8) encodings << columns[8];
    }
    return encodings;
}

}  // namespace tavo::test
