/*
 * Maps four font family names onto Liberation and DejaVu faces in Qt's substitution table, and
 * gives a form its default font and text colour. The form font is asked for by one of the mapped
 * names, so its look depends on the table being filled first.
 */
#include "app/common/font_substitutes.h"

#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace tavo {

void InstallFontSubstitutes() {
    // Metric-compatible faces first, so texts take the room they were laid
    // out for; DejaVu where those are missing.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
}

void ApplyFormFont(QWidget& form) {
    QFont font(QStringLiteral("MS Sans Serif"));
    // A height in pixels does not grow or shrink with the screen's DPI, as one in points would.
    font.setPixelSize(11);
    form.setFont(font);
    QPalette pal = form.palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    form.setPalette(pal);
}

}  // namespace tavo
