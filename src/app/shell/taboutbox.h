// TAboutBox: "Info" with the program's name, version and the libraries it
// stands on.
#pragma once

#include <QDialog>

class QLabel;

namespace tavo {

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The text of the box, for the window and its test.
    static QString ProgramInfo();
};

}  // namespace tavo
