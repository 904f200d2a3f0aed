// The platform's font and colour dialogs for the plot.
#include "app/plot/font_color_dialogs.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

namespace tavo {

std::optional<QFont> StandardFontColorDialogs::chooseFont(const QFont& initial, QWidget* parent) {
    // The dialog lists installed families only; a name that stands for an
    // installed relative ("Times New Roman") would leave it on its first
    // entry. It opens on the relative instead, and a font left as it was
    // keeps the name the plot file holds.
    QFont shown = initial;
    if (!QFontDatabase::families().contains(initial.family(), Qt::CaseInsensitive))
        shown.setFamily(QFontInfo(initial).family());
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
