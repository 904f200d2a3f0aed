// The platform's font and colour dialogs for the plot.
#include "app/plot/font_color_dialogs.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <cstdlib>

namespace tavo {

namespace {

// The dialog finds the style to select by the name Qt gives the font's
// weight and slant, which is translated ("Kursiv" in German) while the
// installed faces are listed under their own names ("Italic"); without a
// match it selects the first face, often "Bold Italic". Naming the
// installed face that matches avoids that.
QString installedStyleName(const QFont& font) {
    const QString family = font.family();
    QString best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        // italic() of the face is true for an oblique one as well.
        const QFont face = QFontDatabase::font(family, style, 12);
        if (face.italic() != font.italic()) continue;
        const int distance = std::abs(face.weight() - font.weight());
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

std::optional<QFont> StandardFontColorDialogs::chooseFont(const QFont& initial, QWidget* parent) {
    // The dialog lists installed families only; a name that stands for an
    // installed relative ("Times New Roman") would leave it on its first
    // entry. It opens on the relative instead, and a font left as it was
    // keeps the name the plot file holds.
    QFont shown = initial;
    if (!QFontDatabase::families().contains(initial.family(), Qt::CaseInsensitive))
        shown.setFamily(QFontInfo(initial).family());
    shown.setStyleName(installedStyleName(shown));
    bool ok = false;
    QFont font = QFontDialog::getFont(&ok, shown, parent);
    if (!ok) return std::nullopt;
    if (font.family() == shown.family()) font.setFamily(initial.family());
    return font;
}

std::optional<QColor> StandardFontColorDialogs::chooseColor(const QColor& initial, QWidget* parent) {
    const QColor color = QColorDialog::getColor(initial, parent);
    if (!color.isValid()) return std::nullopt;
    return color;
}

}  // namespace tavo
