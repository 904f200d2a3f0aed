/*
 * Builds the modal "Info" dialog: the program picture beside a rich text, with an OK button below.
 * The text comes from a static method, so it can be read without creating a window.
 */
#include "app/shell/taboutbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include "app/shell/tool_pictures.h"

#ifndef TAVO_VERSION
// Stands in when the build does not define a version, so that the text still compiles and shows
// "Version ?".
#define TAVO_VERSION "?"
#endif

namespace tavo {

QString TAboutBox::ProgramInfo() {
    // Both values go into one arg call, which fills %1 and %2 in a single pass; a percent sign
    // inside the version is not taken for a place marker.
    return QStringLiteral(
               "<p><b>TAVO</b><br>Version %1</p>"
               "<p>Blockorientierte Simulation von Regelkreisen</p>"
               "<p>Aufgebaut auf:<br>"
               "Qt %2 (Fenster, Zeichnen, Drucken), unter der LGPL Version 3<br>"
               "libkalkul, der Rechenkern von TAVO<br>"
               "DUMMY.DRV, der mitgelieferte IO-Interface Treiber<br>"
               "die C++-Standardbibliothek</p>")
        .arg(QStringLiteral(TAVO_VERSION), QString::fromLatin1(qVersion()));
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    setModal(true);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(DrawProgramIcon(64)));
    picture->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(ProgramInfo());
    text->setObjectName(QStringLiteral("ProgramInfo"));
    text->setTextFormat(Qt::RichText);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // Ties the dialog to the size its contents ask for, so a longer text enlarges it and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tavo
