// Picture files of a measurement: the window's paint steps into an image,
// the page steps into a PDF.
#include "app/plot/plot_export.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>

#include "app/common/font_substitutes.h"
#include "app/plot/plot_paint.h"
#include "core/platform/file_replacement.h"
#include "core/platform/io_error.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_view.h"

namespace tavo {

namespace {

// The picture goes through the same save as every other file the program
// writes; the target is checked before the drawing starts.
void store(FileReplacement& out, const QByteArray& bytes) {
    out.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    out.commit();
}

}  // namespace

void PrepareFontsForDrawing() { InstallFontSubstitutes(); }

QImage RenderPlotImage(PlotData& data, QSize size, Ui& ui) {
    QImage image(size, QImage::Format_RGB32);
    const QPalette palette = QGuiApplication::palette();
    PlotView view(data, ui);
    // The picture of a window: compared with a screen as wide as itself, so
    // the pen is one pixel as on screen.
    LayoutPlot(view, &image, size.width(), size.height(), size.width());
    QPainter painter(&image);
    PaintPlot(painter, view, size.width(), size.height(), palette.color(QPalette::Window), palette);
    DrawTitleLabel(painter, view, size.width(), palette);
    return image;
}

void SavePlotPng(PlotData& data, const std::string& file, QSize size, Ui& ui) {
    FileReplacement out(file);
    const QImage image = RenderPlotImage(data, size, ui);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw IoError(IoErrorCode::WriteError);
    store(out, bytes);
}

void SavePlotPdf(PlotData& data, const std::string& file, Ui& ui) {
    FileReplacement out(file);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                         QPageLayout::Millimeter));
        writer.setTitle(QString::fromUtf8(data.Title.str().c_str()));
        writer.setCreator(QStringLiteral("TAVO"));
        QPainter painter;
        if (!painter.begin(&writer)) throw IoError(IoErrorCode::WriteError);
        PlotView view(data, ui);
        PaintPlotPage(painter, view, writer.width(), writer.height(), kNominalScreenWidth, QGuiApplication::palette());
        painter.end();
    }
    store(out, bytes);
}

}  // namespace tavo
