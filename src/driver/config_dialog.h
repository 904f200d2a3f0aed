// Dialog 101 in Qt Widgets: the driver's configuration dialog, built from the
// resource's control table and bound to the dialog rules.
#pragma once

#include <QDialog>
#include <map>

#include "driver/config_logic.h"

class QAbstractButton;

namespace tavo::driver {

// Horizontal and vertical dialog base units of a font: the average width of
// the letters and the character height. Dialog units are quarters and eighths
// of these.
struct DialogBaseUnits {
    int avgCharWidth;
    int charHeight;
};
DialogBaseUnits dialogBaseUnits(const QFont& font);

class ConfigDialog : public QDialog {
public:
    // Opens with the choices of initialChoices(state); OK applies the rules
    // to `state` and system.ini and ends with 1, Cancel ends with 0.
    explicit ConfigDialog(DriverState& state, QWidget* owner = nullptr);

    // The control with the resource id, or null.
    QWidget* control(int id) const;
    QAbstractButton* button(int id) const;

    // The choices as the controls show them now.
    DialogChoices choices() const;

private:
    void showChoices(const DialogChoices& choices);
    void ok();

    DriverState& state_;
    std::map<int, QWidget*> controls_;
};

}  // namespace tavo::driver
