// The pictures of the main window's tool buttons and the program's icon,
// drawn here rather than loaded, each in two states: enabled and disabled.
#pragma once

#include <QIcon>
#include <QImage>

namespace tavo {

enum class ToolPicture { New, Open, Save, Worksheet, Palette, Start, Stop };

// The enabled picture of `size` pixels square.
QImage DrawToolPicture(ToolPicture picture, int size);
// The disabled state: the enabled picture in grey, embossed as the old
// two-state buttons showed it.
QImage DisabledPicture(const QImage& enabled);
// Both states in one icon.
QIcon ToolIcon(ToolPicture picture, int size = 18);

// The program's icon: a block diagram with a curve.
QImage DrawProgramIcon(int size);
QIcon ProgramIcon();

}  // namespace tavo
