// The platform's font and colour dialogs for the plot.
#include "app/plot/font_color_dialogs.h"

#include <QColorDialog>
#include <QFontDialog>

namespace tavo {

std::optional<QFont> StandardFontColorDialogs::chooseFont(const QFont& initial, QWidget* parent) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (!ok) return std::nullopt;
    return font;
}

std::optional<QColor> StandardFontColorDialogs::chooseColor(const QColor& initial, QWidget* parent) {
    const QColor color = QColorDialog::getColor(initial, parent);
    if (!color.isValid()) return std::nullopt;
    return color;
}

}  // namespace tavo
