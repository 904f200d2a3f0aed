// The fonts the windows name ("MS Sans Serif", "Times New Roman") are not on
// this platform; their nearest installed relatives stand in while the names
// are kept (plot files store them).
#pragma once

class QWidget;

namespace tavo {

// Registers the stand-ins with Qt's font matching. Call once after the
// application object exists; calling again does no harm.
void InstallFontSubstitutes();

// The font and text colour of the program's forms: black "MS Sans Serif",
// 11 pixels high.
void ApplyFormFont(QWidget& form);

}  // namespace tavo
