// MPoti: the rotary knob of the instruments, turned by dragging with the left
// button over 270 degrees, drawn raised with an optional scale arc. The
// potentiometer window feeds its value into a run; the oscilloscope chooses
// its time and amplitude steps with two of them.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <cstdint>

#include "core/instruments/knob.h"

namespace tavo {

class MPoti : public QWidget {
    Q_OBJECT

public:
    // 100 by 100, Min 0, Max 100, Value 0, Border 16, ScaleGap 8,
    // PotiHeight 16, with the scale; rim and face in the palette's button
    // colours, scale black, pointer yellow. It takes no keyboard focus and
    // paints no background of its own, so its parent shows around the rim.
    explicit MPoti(QWidget* parent = nullptr);

    // Read from the pointer on every call: while the knob is dragged the
    // pointer, not the last write, decides.
    std::int16_t Value() const;
    // Clamps to [Min, Max] and redraws the pointer; OnChange is not emitted.
    void SetValue(std::int16_t value);

    std::int16_t Min() const;
    std::int16_t Max() const;
    std::int16_t Range() const;
    // Ignored unless Min stays below Max; otherwise the value is written
    // again, clamped, and the pointer follows. OnChange is not emitted.
    void SetMin(std::int16_t value);
    void SetMax(std::int16_t value);

    // Sizes in pixels; a write that would leave the face too small for the
    // present height is ignored.
    std::int16_t Border() const;
    std::int16_t ScaleGap() const;
    std::int16_t PotiHeight() const;
    void SetBorder(std::int16_t value);
    void SetScaleGap(std::int16_t value);
    void SetPotiHeight(std::int16_t value);

    // The scale and the colours take effect with the next repaint.
    bool Scale() const;
    void SetScale(bool scale);
    QColor LightColor() const { return lightColor_; }
    QColor PotiColor() const { return potiColor_; }
    QColor ShadowColor() const { return shadowColor_; }
    QColor ScaleColor() const { return scaleColor_; }
    QColor MarkColor() const { return markColor_; }
    void SetLightColor(const QColor& color);
    void SetPotiColor(const QColor& color);
    void SetShadowColor(const QColor& color);
    void SetScaleColor(const QColor& color);
    void SetMarkColor(const QColor& color);

    // Pointer angle in radians: 0 points down, pi up; 7*pi/4 is Min, pi/4 Max.
    double Angle() const;
    bool Dragging() const;

    // Repaints of the face and pointer alone, for the benchmark and tests
    // that check a turn repaints no more than that.
    QRect FaceRect() const;

signals:
    // On every mouse move while the person drags the knob, after the
    // pointer has turned (also when it is held at an end stop); read
    // Value() for the new value.
    void OnChange(tavo::MPoti* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawMark();
    void InvalidateWhole();
    void RenderStaticFace();

    Knob knob_;
    QColor lightColor_;
    QColor shadowColor_;
    QColor potiColor_;
    QColor scaleColor_;
    QColor markColor_;
    // Rim and scale, which a turn never changes; rebuilt when a size,
    // colour or the scale switch changed.
    QPixmap staticFace_;
    bool staticFaceValid_ = false;
};

}  // namespace tavo
