// Drawing the subsystem blocks in the style of the library's pictures.
#include "app/editor/subsystem_picture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "core/model/block_model.h"
#include "core/model/subsystem.h"

namespace tavo {

namespace {

// The fixed size of an Eingang or Ausgang picture; the arrow and number positions further down are
// measured for it. The odd height gives a true middle row, 33 / 2 = 16.
constexpr int kPortWidth = 49;
constexpr int kPortHeight = 33;

// Draws a mark that touches the port's x and extends into the block: with the one-pixel pen it
// covers x to x + 3 on the left side, x - 3 to x on the right, and the rows y - 1 to y + 1. It
// leaves a black brush in the painter.
void portMark(QPainter& p, int x, int y, bool onLeft) {
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const int x0 = onLeft ? x : x - 3;
    p.drawRect(x0, y - 1, 3, 2);
}

QPixmap canvas(int width, int height) {
    QPixmap pixmap(width, height);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::white);
    return pixmap;
}

void frame(QPainter& p, int width, int height) {
    p.setPen(Qt::black);
    // Without a brush the interior stays white, also for the second frame the caller draws next;
    // the port marks, which set a black brush, must come after both.
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, width - 1, height - 1);
}

}  // namespace

QPixmap SubsystemPicture(const MObject& block) {
    if (IsSubsystem(block)) {
        const SubsystemSize size = SubsystemBlockSize(block);
        QPixmap pixmap = canvas(size.Width, size.Height);
        QPainter p(&pixmap);
        frame(p, size.Width, size.Height);
        // A second frame inside: a block that holds blocks.
        p.drawRect(3, 3, size.Width - 7, size.Height - 7);
        // DX and DY count from the block's top-left corner, so they serve directly as picture
        // coordinates.
        for (const TPortRec& in : block.Inputs) portMark(p, in.DX, in.DY, true);
        for (const TPortRec& out : block.Outputs) portMark(p, out.DX, out.DY, false);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(9);
        p.setFont(font);
        // Shortened to the width of the text rectangle below, which keeps 5 pixels from each edge
        // and so stays inside the inner frame.
        const QString name =
            QFontMetrics(font).elidedText(QString::fromStdString(block.Name.str()), Qt::ElideRight, size.Width - 10);
        p.drawText(QRect(5, 5, size.Width - 10, size.Height - 10), Qt::AlignCenter, name);
        return pixmap;
    }
    if (IsPortBlock(block)) {
        const bool input = block.RefNumber == kEingangType;
        QPixmap pixmap = canvas(kPortWidth, kPortHeight);
        QPainter p(&pixmap);
        frame(p, kPortWidth, kPortHeight);
        // An arrow into the sheet (Eingang) or out of it (Ausgang), and the number.
        const int y = kPortHeight / 2;
        p.setPen(QPen(Qt::black, 1));
        // Both arrows point right and are 14 pixels long; an Eingang has its arrow left of the
        // number, an Ausgang right of it.
        const int from = input ? 6 : 22;
        const int to = input ? 20 : 36;
        p.drawLine(from, y, to, y);
        p.setBrush(Qt::black);
        const QPolygon head({QPoint(to, y), QPoint(to - 5, y - 4), QPoint(to - 5, y + 4)});
        p.drawPolygon(head);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        const QString number = QString::number(PortNumber(block));
        p.drawText(QRect(input ? 22 : 4, 2, 22, kPortHeight - 4), Qt::AlignCenter, number);
        // The sides are swapped against the block's role: an Eingang feeds the sheet, so it has
        // its port mark on the right, and an Ausgang takes its signal in on the left.
        if (input) {
            for (const TPortRec& out : block.Outputs) portMark(p, out.DX, out.DY, false);
        } else {
            for (const TPortRec& in : block.Inputs) portMark(p, in.DX, in.DY, true);
        }
        return pixmap;
    }
    return QPixmap();
}

}  // namespace tavo
