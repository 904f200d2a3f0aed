// The worksheet's tool cursors: 32x32 black-and-white pictures kept as
// images beside the sources, registered under the numbers 5 to 11.
#pragma once

#include <QCursor>
#include <QPoint>

namespace tavo {

enum class ToolCursor { KOLBEN = 5, SCHERE, MESSER, KOLBENA, KOLBENE, MESSERA, MESSERE };

// The resource name and hot spot of a cursor.
const char* ToolCursorName(ToolCursor c);
QPoint ToolCursorHotSpot(ToolCursor c);

// The cursor as a monochrome cursor (bitmap and mask); built once.
const QCursor& LoadToolCursor(ToolCursor c);

}  // namespace tavo
