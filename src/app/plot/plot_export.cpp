// Picture files of a measurement: the window's paint steps into an image,
// the page steps into a PDF.
#include "app/plot/plot_export.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QSaveFile>

#include "app/plot/plot_paint.h"
#include "core/platform/io_error.h"
#include "core/plot/plot_data.h"
#include "core/plot/plot_view.h"

namespace tavo {

namespace {

QString path(const std::string& file) {
    return QString::fromLocal8Bit(file.data(), static_cast<qsizetype>(file.size()));
}

void commit(QSaveFile& out) {
    if (!out.commit()) throw IoError(IoErrorCode::WriteError);
}

void open(QSaveFile& out) {
    if (!out.open(QIODevice::WriteOnly)) {
        const auto err = out.error();
        throw IoError(err == QFileDevice::PermissionsError ? IoErrorCode::AccessDenied
                      : err == QFileDevice::OpenError      ? IoErrorCode::PathNotFound
                                                           : IoErrorCode::WriteError);
    }
}

}  // namespace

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
    const QImage image = RenderPlotImage(data, size, ui);
    QSaveFile out(path(file));
    open(out);
    if (!image.save(&out, "PNG")) {
        out.cancelWriting();
        throw IoError(IoErrorCode::WriteError);
    }
    commit(out);
}

void SavePlotPdf(PlotData& data, const std::string& file, Ui& ui) {
    QSaveFile out(path(file));
    open(out);
    {
        QPdfWriter writer(&out);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                         QPageLayout::Millimeter));
        writer.setTitle(QString::fromUtf8(data.Title.str().c_str()));
        writer.setCreator(QStringLiteral("TAVO"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            out.cancelWriting();
            throw IoError(IoErrorCode::WriteError);
        }
        PlotView view(data, ui);
        PaintPlotPage(painter, view, writer.width(), writer.height(), kNominalScreenWidth, QGuiApplication::palette());
        painter.end();
    }
    commit(out);
}

}  // namespace tavo
