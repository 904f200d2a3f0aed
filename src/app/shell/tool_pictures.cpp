/*
 * Paints the tool button pictures and the program icon with QPainter into transparent images, so
 * no image files are needed. The drawing helpers use 16 x 16 grid coordinates and rely on their
 * caller to have scaled the painter first. ToolIcon renders a picture at two resolutions, derives
 * the disabled state from the finished pixels and packs both states into one icon. The program
 * icon is drawn with the same scaling but has no disabled state of its own.
 */
#include "app/shell/tool_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace tavo {

namespace {

// Every picture is laid out on a 16 x 16 grid and scaled.
constexpr double kGrid = 16.0;

// Uses the pen the caller has set and leaves the painter without a brush. The upper right corner
// is cut by 4 units: for drawNew's rectangle, which ends at x = 13, the cut runs from (9, 1.5) to
// (13, 5.5), and the polyline then closes it to the turned-down corner.
void sheet(QPainter& p, const QRectF& r, const QColor& fill) {
    const double fold = 4;
    QPolygonF outline;
    outline << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold)
            << r.bottomRight() << r.bottomLeft();
    p.setBrush(fill);
    p.drawPolygon(outline);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
                               << QPointF(r.right(), r.top() + fold));
}

void drawNew(QPainter& p) {
    p.setPen(QPen(Qt::black, 0.8));
    sheet(p, QRectF(3, 1.5, 10, 13), Qt::white);
    // A star in the corner: something new.
    p.setPen(QPen(QColor(220, 160, 0), 1.1));
    // Four strokes crossing at (3, 3.5), close to the sheet's upper left corner at (3, 1.5); they
    // come after the sheet, whose white fill would cover them.
    p.drawLine(QPointF(3, 1), QPointF(3, 6));
    p.drawLine(QPointF(0.5, 3.5), QPointF(5.5, 3.5));
    p.drawLine(QPointF(1.2, 1.7), QPointF(4.8, 5.3));
    p.drawLine(QPointF(4.8, 1.7), QPointF(1.2, 5.3));
}

void drawOpen(QPainter& p) {
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(QColor(200, 150, 40));
    p.drawPolygon(QPolygonF() << QPointF(1, 4) << QPointF(5, 4) << QPointF(6.5, 5.5) << QPointF(13, 5.5)
                              << QPointF(13, 14) << QPointF(1, 14));
    p.setBrush(QColor(250, 210, 90));
    // The front flap shares the bottom edge from (1, 14) to (13, 14) with the back and leans right
    // to 15.5. It has to follow the back to lie over it.
    p.drawPolygon(QPolygonF() << QPointF(3.5, 8) << QPointF(15.5, 8) << QPointF(13, 14) << QPointF(1, 14));
    // The arrow that lifts the file out.
    p.setPen(QPen(QColor(0, 110, 0), 1.3));
    p.drawLine(QPointF(10.5, 6.5), QPointF(10.5, 1.5));
    p.drawPolyline(QPolygonF() << QPointF(8.5, 3.5) << QPointF(10.5, 1.5) << QPointF(12.5, 3.5));
}

void drawSave(QPainter& p) {
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(QColor(40, 60, 150));
    p.drawPolygon(QPolygonF() << QPointF(1.5, 1.5) << QPointF(13, 1.5) << QPointF(14.5, 3) << QPointF(14.5, 14.5)
                              << QPointF(1.5, 14.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 5.5));
    p.setBrush(QColor(190, 190, 190));
    p.drawRect(QRectF(4, 9.5, 8, 5));
    p.setBrush(QColor(40, 60, 150));
    p.drawRect(QRectF(9.5, 10.5, 1.5, 3));
}

// Draws with the caller's pen and leaves its own fill set as the brush.
void block(QPainter& p, const QRectF& r, const QColor& fill) {
    p.setBrush(fill);
    p.drawRect(r);
}

void drawWorksheet(QPainter& p) {
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(QColor(0, 0, 160), 0.9));
    // The lines end on block edges: the first block reaches to 2 + 4 = 6, the second starts at 10.
    // Moving a block means moving its line ends too.
    p.drawLine(QPointF(6, 5), QPointF(10, 5));
    p.drawPolyline(QPolygonF() << QPointF(13, 7) << QPointF(13, 11) << QPointF(7, 11));
    p.setPen(QPen(Qt::black, 0.8));
    block(p, QRectF(2, 3, 4, 4), QColor(250, 230, 120));
    block(p, QRectF(10, 3, 4, 4), QColor(150, 210, 250));
    block(p, QRectF(3, 9, 4, 4), QColor(170, 230, 160));
}

void drawPalette(QPainter& p) {
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(QRectF(0.5, 0.5, 15, 15));
    const QColor colours[] = {
        QColor(250, 230, 120), QColor(150, 210, 250), QColor(170, 230, 160), QColor(240, 160, 160), Qt::white,
        QColor(200, 170, 240)};
    // Three columns, two rows: i = 4 is column 1, row 1, so its corner is (2 + 4.5, 2.5 + 5) =
    // (6.5, 7.5). The second row ends at 11, clear of the bar at 12.5.
    for (int i = 0; i < 6; ++i) block(p, QRectF(2 + (i % 3) * 4.5, 2.5 + (i / 3) * 5, 3.5, 3.5), colours[i]);
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(QRectF(0.5, 12.5, 15, 3));
}

void drawStart(QPainter& p) {
    p.setPen(QPen(QColor(0, 80, 0), 0.8));
    p.setBrush(QColor(30, 170, 40));
    p.drawPolygon(QPolygonF() << QPointF(3.5, 1.5) << QPointF(14, 8) << QPointF(3.5, 14.5));
}

void drawStop(QPainter& p) {
    p.setPen(QPen(QColor(110, 0, 0), 0.8));
    p.setBrush(QColor(210, 30, 30));
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
}

}  // namespace

QImage DrawToolPicture(ToolPicture picture, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the coordinates: at size 18 a unit is 1.125 pixels and a 0.8 pen
    // draws 0.9 pixels wide.
    p.scale(size / kGrid, size / kGrid);
    switch (picture) {
        case ToolPicture::New:
            drawNew(p);
            break;
        case ToolPicture::Open:
            drawOpen(p);
            break;
        case ToolPicture::Save:
            drawSave(p);
            break;
        case ToolPicture::Worksheet:
            drawWorksheet(p);
            break;
        case ToolPicture::Palette:
            drawPalette(p);
            break;
        case ToolPicture::Start:
            drawStart(p);
            break;
        case ToolPicture::Stop:
            drawStop(p);
            break;
    }
    return image;
}

QImage DisabledPicture(const QImage& enabled) {
    QImage grey(enabled.size(), QImage::Format_ARGB32_Premultiplied);
    grey.fill(Qt::transparent);
    // Dark grey where the picture has dark pixels, with a white copy one
    // pixel right and below: the embossed look of a disabled button.
    QImage shape(enabled.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    for (int y = 0; y < enabled.height(); ++y) {
        for (int x = 0; x < enabled.width(); ++x) {
            const QColor c = enabled.pixelColor(x, y);
            // Alpha up to 96 drops the faint antialiased rims, lightness from 200 up drops white
            // and pale areas. Lightness is the mean of the largest and smallest channel: the
            // yellow block (250, 230, 120) has 185 and turns grey, the blue one (150, 210, 250)
            // has exactly 200 and stays empty.
            if (c.alpha() > 96 && c.lightness() < 200) shape.setPixelColor(x, y, QColor(128, 128, 128));
        }
    }
    // The copy detaches at its first changed pixel, so `shape` keeps its grey.
    QImage light = shape;
    for (int y = 0; y < light.height(); ++y) {
        for (int x = 0; x < light.width(); ++x) {
            if (light.pixelColor(x, y).alpha() > 0) light.setPixelColor(x, y, Qt::white);
        }
    }
    QPainter p(&grey);
    // White goes first, so that it shows only where no grey pixel lies over it. The copy's last
    // row and column fall outside the image and are clipped.
    p.drawImage(1, 1, light);
    p.drawImage(0, 0, shape);
    return grey;
}

QIcon ToolIcon(ToolPicture picture, int size) {
    QIcon icon;
    // With size 18 this draws 18 and 36 pixels; the ratio of 2 makes the larger one count as 18
    // logical pixels on a high-density screen. Each disabled picture is made at its final
    // resolution, so its white edge stays one image pixel wide.
    for (const int scale : {1, 2}) {
        const QImage on = DrawToolPicture(picture, size * scale);
        QPixmap normal = QPixmap::fromImage(on);
        QPixmap off = QPixmap::fromImage(DisabledPicture(on));
        normal.setDevicePixelRatio(scale);
        off.setDevicePixelRatio(scale);
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(off, QIcon::Disabled);
    }
    return icon;
}

QImage DrawProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kGrid, size / kGrid);
    p.setPen(QPen(QColor(20, 20, 60), 0.6));
    p.setBrush(QColor(255, 255, 225));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
    // Two blocks in a loop ...
    p.setBrush(QColor(120, 180, 240));
    p.drawRect(QRectF(2, 2.5, 4.5, 3.5));
    p.setBrush(QColor(250, 210, 90));
    p.drawRect(QRectF(9.5, 2.5, 4.5, 3.5));
    p.setPen(QPen(QColor(20, 20, 60), 0.7));
    p.drawLine(QPointF(6.5, 4.25), QPointF(9.5, 4.25));
    // The wire leaves the right block at x = 14, passes below both blocks at y = 7.5 and enters
    // the left one at x = 2. Its height of 4.25 is the blocks' middle, 2.5 + 3.5 / 2.
    p.drawPolyline(QPolygonF() << QPointF(14, 4.25) << QPointF(15, 4.25) << QPointF(15, 7.5) << QPointF(1, 7.5)
                               << QPointF(1, 4.25) << QPointF(2, 4.25));
    // ... and the step answer they give.
    QPainterPath curve;
    curve.moveTo(2, 14);
    // The y axis points down: the curve rises from 14 to about 9.5, then settles lower at 10.5.
    // The second piece starts where the first ends, at (8, 9.5).
    curve.cubicTo(5, 14, 5, 9, 8, 9.5);
    curve.cubicTo(10, 9.8, 10, 11, 14, 10.5);
    p.setPen(QPen(QColor(200, 20, 20), 1.0));
    // drawPath fills with the current brush; without this the area at the curve would take the
    // second block's yellow.
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    // Draws each size afresh instead of stretching one, from 1 pixel per grid unit at 16 to 8 at
    // 128.
    for (const int size : {16, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
    return icon;
}

}  // namespace tavo
