// A window's placement as the settings keep it: position of the frame,
// size of the client area.
#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "core/settings/settings.h"

namespace tavo {

// A placement from the settings file: at least 100 x 60 pixels, and kept
// as it is when the person can see and reach the window; otherwise (a
// hand-edited file, a screen that is gone) moved and cut to fit a screen.
inline QRect ReachablePlacement(const WindowPlacement& p) {
    // Room for the frame and title bar the window system adds.
    constexpr int kFrameW = 8;
    constexpr int kFrameH = 32;
    constexpr int kMinW = 100;
    constexpr int kMinH = 60;
    auto toInt = [](long v) { return static_cast<int>(std::clamp(v, -1000000L, 1000000L)); };
    QRect r(toInt(p.X), toInt(p.Y), std::max(kMinW, toInt(p.W)), std::max(kMinH, toInt(p.H)));
    const QScreen* screen = QGuiApplication::screenAt(r.center());
    if (!screen) screen = QGuiApplication::screenAt(r.topLeft());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return r;
    const QRect a = screen->availableGeometry();
    const QRect shown = a.intersected(r);
    const bool reachable = r.top() >= a.top() && shown.width() >= kMinW / 2 && shown.height() >= kFrameH &&
                           r.width() <= a.width() && r.height() <= a.height();
    if (reachable) return r;
    r.setWidth(std::min(r.width(), std::max(kMinW, a.width() - kFrameW)));
    r.setHeight(std::min(r.height(), std::max(kMinH, a.height() - kFrameH)));
    r.moveLeft(std::clamp(r.left(), a.left(), std::max(a.left(), a.left() + a.width() - kFrameW - r.width())));
    r.moveTop(std::clamp(r.top(), a.top(), std::max(a.top(), a.top() + a.height() - kFrameH - r.height())));
    return r;
}

// Where a window opens that another one in front would hide entirely (both
// as the settings keep them: frame position, client size): just right of the
// one in front, at the same height, when that place is on the screen. A
// window that is at least partly in sight keeps its place.
inline QPoint OutFromUnder(const QRect& hidden, const QRect& inFront) {
    constexpr int kFrameW = 8;
    constexpr int kFrameH = 32;
    constexpr int kGap = 10;
    const QRect front = inFront.adjusted(0, 0, kFrameW, kFrameH);
    if (!front.contains(hidden.adjusted(0, 0, kFrameW, kFrameH))) return hidden.topLeft();
    const QPoint beside(front.right() + 1 + kGap, hidden.top());
    const QScreen* screen = QGuiApplication::screenAt(front.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen && !screen->availableGeometry().contains(QRect(beside, hidden.size()))) return hidden.topLeft();
    return beside;
}

inline void PlaceWindow(QWidget& window, const WindowPlacement& p) {
    const QRect r = ReachablePlacement(p);
    window.move(r.topLeft());
    window.resize(r.size());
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
