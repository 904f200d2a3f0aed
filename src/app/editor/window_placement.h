// A window's placement as the settings keep it: position of the frame,
// size of the client area.
#pragma once

#include <QWidget>

#include "core/settings/settings.h"

namespace tavo {

inline void PlaceWindow(QWidget& window, const WindowPlacement& p) {
    window.move(static_cast<int>(p.X), static_cast<int>(p.Y));
    window.resize(static_cast<int>(p.W), static_cast<int>(p.H));
}

inline WindowPlacement PlacementOf(const QWidget& window) {
    WindowPlacement p;
    p.X = window.x();
    p.Y = window.y();
    p.H = window.height();
    p.W = window.width();
    return p;
}

}  // namespace tavo
