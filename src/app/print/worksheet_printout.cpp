// The worksheet printout: the page arithmetic of WorksheetPage over the
// worksheet's own wire drawing and the blocks' own pictures.
#include "app/print/worksheet_printout.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/editor/mtmimage.h"
#include "app/editor/tform3.h"
#include "app/print/printing.h"
#include "core/model/block_model.h"
#include "core/print/worksheet_page.h"

namespace tavo {

namespace {

// The printer canvas's font before the title is sized: the platform's
// default of 8 points.
constexpr int kPrinterFontSize = 8;

// The file the worksheet's PDF is first offered as: its diagram's name
// from the caption "Arbeitsoberfläche - NAME.SIM", or "Arbeitsflaeche".
QString pdfNameFor(const QString& caption) {
    const qsizetype dash = caption.indexOf(QStringLiteral(" - "));
    const QString file = dash < 0 ? QString() : caption.mid(dash + 3).trimmed();
    const QString base = QFileInfo(file).completeBaseName();
    return base.isEmpty() ? QStringLiteral("Arbeitsflaeche") : base;
}

// The screen's drawing scale and offsets come back however the page ends.
class ScreenDrawing {
public:
    explicit ScreenDrawing(TForm3& w)
        : w_(w), sx_(w.DrawScaleX), sy_(w.DrawScaleY), ox_(w.DrawOffsetX), oy_(w.DrawOffsetY) {}
    ~ScreenDrawing() {
        w_.DrawScaleX = sx_;
        w_.DrawScaleY = sy_;
        w_.DrawOffsetX = ox_;
        w_.DrawOffsetY = oy_;
    }
    ScreenDrawing(const ScreenDrawing&) = delete;
    ScreenDrawing& operator=(const ScreenDrawing&) = delete;

private:
    TForm3& w_;
    double sx_, sy_;
    std::int16_t ox_, oy_;
};

std::int16_t to16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

void drawPage(QPainter& painter, int pw, int ph, TForm3& worksheet, const Diagram& diagram, const QString& title) {
    const QSize range = worksheet.ScrollRange();
    const WorksheetPage page = LayoutWorksheetPage(pw, ph, range.width(), range.height());
    ScreenDrawing restore(worksheet);
    worksheet.DrawOffsetX = to16(page.OffsetX);
    worksheet.DrawOffsetY = to16(page.OffsetY);
    worksheet.DrawScaleX = worksheet.DrawScaleY = page.Scale;

    painter.setPen(QPen(Qt::black, page.PenWidth));
    painter.setBackground(Qt::white);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(kPrinterFontSize);
    painter.setFont(font);

    // The title about half the page wide, starting a quarter in.
    const int titleWidth = QFontMetrics(font, painter.device()).horizontalAdvance(title);
    font.setPointSize(WorksheetTitleSize(kPrinterFontSize, pw, titleWidth));
    painter.setFont(font);
    painter.drawText(QPointF(page.TitleX, QFontMetrics(font, painter.device()).ascent()), title);

    worksheet.DrawWires(painter);
    // After the wires, on top of them, as on screen; a block hidden while
    // it is being moved is not printed.
    for (MTMImage* block : worksheet.BlockControls())
        if (block->isVisibleTo(block->parentWidget())) PrintBlock(painter, page, *block, diagram);
}

}  // namespace

void PrintBlock(QPainter& painter, const WorksheetPage& page, MTMImage& block, const Diagram& diagram) {
    // The block's place in worksheet pixels, whatever the screen's zoom.
    const MObject* object = diagram.FindObject(block.Num());
    const QSize size = block.NaturalSize();
    const double zoom = block.Scale() > 0 ? block.Scale() : 1.0;
    const int left = object ? object->X : static_cast<int>(std::lround(block.x() / zoom));
    const int top = object ? object->Y : static_cast<int>(std::lround(block.y() / zoom));
    const PageRect r = ScaleBlockRect(page, left, top, size.width(), size.height());
    const QRect target(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (target.isEmpty()) return;
    // The picture's own pixels, stretched as they are and kept without
    // loss (a PDF would otherwise take them as JPEG); a block without a
    // picture shows its box as on screen.
    const QImage picture = block.HasPicture() ? block.Picture().toImage() : block.grab().toImage();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(target, picture);
    painter.restore();
}

bool printWorksheet(TForm3& worksheet, const Diagram& diagram, Printing& printing) {
    const QString title = worksheet.PrintTitle();
    if (!printing.ExecuteDialog(&worksheet, pdfNameFor(title))) return false;
    // A hidden worksheet holds no block pictures; it shows what it prints.
    if (!worksheet.isVisible()) worksheet.show();
    worksheet.horizontalScrollBar()->setValue(0);
    worksheet.verticalScrollBar()->setValue(0);
    bool printed = false;
    {
        WaitCursorOver hourglass(worksheet.Surface() ? *worksheet.Surface() : worksheet);
        printed = printing.PrintPage(title, [&](QPainter& painter, int width, int height) {
            drawPage(painter, width, height, worksheet, diagram, title);
        });
    }
    worksheet.viewport()->update();
    return printed;
}

bool printAllSheets(TForm3& worksheet, const Diagram& diagram, Printing& printing) {
    const QString title = worksheet.windowTitle();
    if (!printing.ExecuteDialog(&worksheet, pdfNameFor(title))) return false;
    if (!worksheet.isVisible()) worksheet.show();
    worksheet.horizontalScrollBar()->setValue(0);
    worksheet.verticalScrollBar()->setValue(0);
    // Each subsystem drawn by a window of its own that never shows.
    struct Sheet {
        QString path;
        const Diagram* inside;
        std::unique_ptr<TForm3> window;
    };
    std::vector<Sheet> sheets;
    for (auto& [path, inside] : worksheet.SubsystemSheets()) {
        std::unique_ptr<TForm3> window = worksheet.HiddenSheet(*inside, path);
        window->show();
        sheets.push_back({path, inside, std::move(window)});
    }
    bool printed = false;
    {
        WaitCursorOver hourglass(worksheet.Surface() ? *worksheet.Surface() : worksheet);
        printed = printing.PrintPages(title, static_cast<int>(sheets.size()) + 1,
                                      [&](QPainter& painter, int width, int height, int page) {
                                          if (page == 0) {
                                              drawPage(painter, width, height, worksheet, diagram, title);
                                              return;
                                          }
                                          Sheet& sheet = sheets[static_cast<std::size_t>(page - 1)];
                                          drawPage(painter, width, height, *sheet.window, *sheet.inside, sheet.path);
                                      });
    }
    worksheet.viewport()->update();
    return printed;
}

}  // namespace tavo
