// The pictures of the subsystem blocks, drawn for each block: a Teilsystem
// shows its name and as many port marks as it has ports, a port block its
// number.
#pragma once

#include <QPixmap>

namespace tavo {

class MObject;

// For a Teilsystem, Eingang or Ausgang block; a null pixmap for any other.
QPixmap SubsystemPicture(const MObject& block);

}  // namespace tavo
