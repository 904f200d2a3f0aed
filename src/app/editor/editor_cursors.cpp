/*
 * Builds the worksheet's tool cursors from XPM pictures in the Qt resources and keeps each one
 * after its first use. The enum value less the first one indexes both the table of names and hot
 * spots and the cache, so enum, table and cache must agree in order and length.
 */
#include "app/editor/editor_cursors.h"

#include <QBitmap>
#include <QImage>
#include <array>
#include <optional>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace tavo {

namespace {

struct CursorEntry {
    const char* name;
    QPoint hotSpot;
};

constexpr int kFirst = static_cast<int>(ToolCursor::KOLBEN);

const std::array<CursorEntry, 7> kCursors = {{
    {"KOLBEN", {7, 25}},
    {"SCHERE", {18, 14}},
    {"MESSER", {24, 26}},
    {"KOLBENA", {7, 25}},
    {"KOLBENE", {7, 25}},
    {"MESSERA", {24, 27}},
    {"MESSERE", {24, 27}},
}};

// KOLBEN is 5, so MESSER, which is 7, gives index 2.
const CursorEntry& entry(ToolCursor c) { return kCursors[static_cast<std::size_t>(static_cast<int>(c) - kFirst)]; }

QCursor build(ToolCursor c) {
    initCursorResources();
    const QImage picture = QImage(QStringLiteral(":/cursors/") + QLatin1String(entry(c).name) + QStringLiteral(".xpm"))
                               .convertToFormat(QImage::Format_ARGB32);
    // Bit set in the bitmap: black; bit set in the mask: drawn at all.
    QImage bits(picture.size(), QImage::Format_MonoLSB);
    QImage mask(picture.size(), QImage::Format_MonoLSB);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb px = picture.pixel(x, y);
            // A monochrome cursor has no half-transparent pixels: alpha 128 and above counts as
            // drawn, and a drawn pixel is black below grey 128 and white from there on.
            const bool opaque = qAlpha(px) > 127;
            mask.setPixel(x, y, opaque ? 1 : 0);
            bits.setPixel(x, y, opaque && qGray(px) < 128 ? 1 : 0);
        }
    }
    const QPoint hot = entry(c).hotSpot;
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), hot.x(), hot.y());
}

}  // namespace

const char* ToolCursorName(ToolCursor c) { return entry(c).name; }

QPoint ToolCursorHotSpot(ToolCursor c) { return entry(c).hotSpot; }

const QCursor& LoadToolCursor(ToolCursor c) {
    static std::array<std::optional<QCursor>, 7> table;
    auto& slot = table[static_cast<std::size_t>(static_cast<int>(c) - kFirst)];
    if (!slot) slot = build(c);
    return *slot;
}

}  // namespace tavo
