// What the plot window tests share: answered font and colour dialogs, and
// pixel helpers for looking at what a window drew.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <deque>
#include <optional>
#include <vector>

#include "app/plot/font_color_dialogs.h"

namespace tavo::test {

// Answers the dialogs from queues (cancelling when a queue is empty) and
// remembers what each dialog was started with.
class AnsweredDialogs : public FontColorDialogs {
public:
    std::optional<QFont> chooseFont(const QFont& initial, QWidget*) override {
        fontsAsked.push_back(initial);
        if (fonts.empty()) return std::nullopt;
        auto answer = fonts.front();
        fonts.pop_front();
        return answer;
    }
    std::optional<QColor> chooseColor(const QColor& initial, QWidget*) override {
        colorsAsked.push_back(initial);
        if (colors.empty()) return std::nullopt;
        auto answer = colors.front();
        colors.pop_front();
        return answer;
    }

    std::deque<std::optional<QFont>> fonts;
    std::deque<std::optional<QColor>> colors;
    std::vector<QFont> fontsAsked;
    std::vector<QColor> colorsAsked;
};

// A pixel is "of" a colour when each channel lies within 64 of it: lines
// are anti-aliased, so a fully covered pixel is close to, not exactly, its
// pen's colour.
inline bool near(QRgb p, QColor c) {
    return std::abs(qRed(p) - c.red()) < 64 && std::abs(qGreen(p) - c.green()) < 64 &&
           std::abs(qBlue(p) - c.blue()) < 64;
}

inline int countNear(const QImage& image, QColor c, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    area = area.intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += near(image.pixel(x, y), c);
    return n;
}

}  // namespace tavo::test
