// A window's control found by its object name, for tests that work a dialog
// whose controls are its own business. A missing control ends the test
// program with its name, so a renamed control is not mistaken for a failure
// of what the test checks.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace tavo::test {

template <class Control>
Control* part(const QObject& window, const char* name) {
    Control* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("%s has no control %s", qPrintable(window.objectName()), name);
    return control;
}

}  // namespace tavo::test
