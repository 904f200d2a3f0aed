// The font and colour dialogs the plot window and its configuration dialog
// open, behind one small interface so tests can answer them.
#pragma once

#include <QColor>
#include <QFont>
#include <optional>

class QWidget;

namespace tavo {

class FontColorDialogs {
public:
    virtual ~FontColorDialogs() = default;
    // The font dialog started with `initial`; nothing when cancelled.
    virtual std::optional<QFont> chooseFont(const QFont& initial, QWidget* parent) = 0;
    // The colour dialog started with `initial`; nothing when cancelled.
    virtual std::optional<QColor> chooseColor(const QColor& initial, QWidget* parent) = 0;
};

// The platform's font and colour dialogs.
class StandardFontColorDialogs : public FontColorDialogs {
public:
    std::optional<QFont> chooseFont(const QFont& initial, QWidget* parent) override;
    std::optional<QColor> chooseColor(const QColor& initial, QWidget* parent) override;
};

}  // namespace tavo
