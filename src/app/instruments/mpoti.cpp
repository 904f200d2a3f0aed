// The knob widget: the arithmetic lives in Knob; this draws it and forwards
// the mouse. Rim and scale sit in a cached picture, so a turn repaints only
// the face square and the picture is copied under it.
#include "app/instruments/mpoti.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tavo {

namespace {

// The old platform fills an ellipse given as (low, low)-(high, high) over
// the pixels low to high - 1; a one-pixel outline runs along their centres.
QRectF outlineRect(const KnobSquare& square) {
    const double size = square.high - square.low - 1.0;
    return {square.low + 0.5, square.low + 0.5, size, size};
}

QPointF pixelCentre(const IntPoint& point) { return {point.X + 0.5, point.Y + 0.5}; }

int sixteenths(double degrees) { return static_cast<int>(std::lround(degrees * 16.0)); }

}  // namespace

MPoti::MPoti(QWidget* parent)
    : QWidget(parent),
      lightColor_(palette().color(QPalette::Light)),
      shadowColor_(palette().color(QPalette::Dark)),
      potiColor_(palette().color(QPalette::Button)),
      scaleColor_(Qt::black),
      markColor_(Qt::yellow) {
    setFocusPolicy(Qt::NoFocus);
    resize(100, 100);
}

std::int16_t MPoti::Value() const { return knob_.Value(); }

void MPoti::SetValue(std::int16_t value) {
    knob_.SetValue(value);
    DrawMark();
}

std::int16_t MPoti::Min() const { return knob_.Min(); }
std::int16_t MPoti::Max() const { return knob_.Max(); }
std::int16_t MPoti::Range() const { return knob_.Range(); }

void MPoti::SetMin(std::int16_t value) {
    if (knob_.SetMin(value)) DrawMark();
}

void MPoti::SetMax(std::int16_t value) {
    if (knob_.SetMax(value)) DrawMark();
}

std::int16_t MPoti::Border() const { return knob_.Border(); }
std::int16_t MPoti::ScaleGap() const { return knob_.ScaleGap(); }
std::int16_t MPoti::PotiHeight() const { return knob_.PotiHeight(); }

void MPoti::SetBorder(std::int16_t value) {
    if (knob_.SetBorder(value, height())) InvalidateWhole();
}

void MPoti::SetScaleGap(std::int16_t value) {
    if (knob_.SetScaleGap(value, height())) InvalidateWhole();
}

void MPoti::SetPotiHeight(std::int16_t value) {
    if (knob_.SetPotiHeight(value, height())) InvalidateWhole();
}

// The scale and the colours are only stored; the cached picture is marked
// stale so that the next repaint, whenever it comes, shows them.
bool MPoti::Scale() const { return knob_.Scale(); }

void MPoti::SetScale(bool scale) {
    knob_.SetScale(scale);
    staticFaceValid_ = false;
}

void MPoti::SetLightColor(const QColor& color) {
    lightColor_ = color;
    staticFaceValid_ = false;
}

void MPoti::SetPotiColor(const QColor& color) {
    potiColor_ = color;
    staticFaceValid_ = false;
}

void MPoti::SetShadowColor(const QColor& color) {
    shadowColor_ = color;
    staticFaceValid_ = false;
}

void MPoti::SetScaleColor(const QColor& color) {
    scaleColor_ = color;
    staticFaceValid_ = false;
}

void MPoti::SetMarkColor(const QColor& color) { markColor_ = color; }

double MPoti::Angle() const { return knob_.Angle(); }
bool MPoti::Dragging() const { return knob_.Dragging(); }

QRect MPoti::FaceRect() const {
    const KnobSquare face = knob_.Face(height());
    return {face.low, face.low, face.high - face.low, face.high - face.low};
}

void MPoti::DrawMark() { update(FaceRect()); }

void MPoti::InvalidateWhole() {
    staticFaceValid_ = false;
    update();
}

void MPoti::resizeEvent(QResizeEvent* event) {
    staticFaceValid_ = false;
    QWidget::resizeEvent(event);
}

void MPoti::RenderStaticFace() {
    const qreal ratio = devicePixelRatioF();
    staticFace_ = QPixmap((QSizeF(size()) * ratio).toSize());
    staticFace_.setDevicePixelRatio(ratio);
    staticFace_.fill(Qt::transparent);

    const KnobLayout layout = knob_.Layout(width(), height());
    QPainter p(&staticFace_);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF rim = outlineRect(layout.rim);
    p.setPen(QPen(potiColor_, 1.0));
    p.setBrush(lightColor_);
    p.drawEllipse(rim);
    p.setBrush(potiColor_);
    p.drawPie(rim, sixteenths(layout.rimDarkHalf.startDegrees), sixteenths(layout.rimDarkHalf.spanDegrees));
    p.setBrush(shadowColor_);
    p.drawPie(rim, sixteenths(layout.rimShadow.startDegrees), sixteenths(layout.rimShadow.spanDegrees));

    if (knob_.Scale()) {
        QPen scalePen(scaleColor_, 1.0);
        scalePen.setCapStyle(Qt::FlatCap);
        p.setPen(scalePen);
        p.setBrush(Qt::NoBrush);
        p.drawArc(outlineRect(layout.scale), sixteenths(layout.scaleArc.startDegrees),
                  sixteenths(layout.scaleArc.spanDegrees));
        for (const KnobLine& tick : layout.ticks) p.drawLine(pixelCentre(tick.from), pixelCentre(tick.to));
    }
}

void MPoti::paintEvent(QPaintEvent* event) {
    // A pointer redraw leaves the rim as it was, as the face and pointer
    // alone are drawn then; a changed colour or scale shows with the next
    // repaint of the whole knob.
    const bool sizeChanged = staticFace_.deviceIndependentSize().toSize() != size();
    if (sizeChanged || (!staticFaceValid_ && !FaceRect().contains(event->rect()))) {
        RenderStaticFace();
        staticFaceValid_ = true;
    }
    QPainter p(this);
    p.setClipRegion(event->region());
    p.drawPixmap(0, 0, staticFace_);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(potiColor_, 1.0));
    p.setBrush(potiColor_);
    p.drawEllipse(outlineRect(knob_.Face(height())));

    // A light pointer on a light face needs an edge to be seen: a faint
    // dark line under the two-pixel mark. Its round cap would reach past the
    // face square, which is all a turn repaints, and stay there as a fleck
    // on the rim: the pointer keeps inside the square.
    p.setClipRect(FaceRect(), Qt::IntersectClip);
    const KnobLine pointer = knob_.Pointer(height());
    const QLineF line(pixelCentre(pointer.from), pixelCentre(pointer.to));
    p.setPen(QPen(QColor(0, 0, 0, 70), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line);
    p.setPen(QPen(markColor_, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line);
}

// The knob takes the press itself so that the moves of the drag keep
// coming to it, also outside its rectangle, until the button is released.
void MPoti::mousePressEvent(QMouseEvent* event) {
    knob_.ButtonDown(event->button() == Qt::LeftButton);
    event->accept();
}

void MPoti::mouseReleaseEvent(QMouseEvent* event) {
    knob_.ButtonUp(event->button() == Qt::LeftButton);
    event->accept();
}

void MPoti::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (knob_.MouseMove(at.x(), at.y(), height())) {
        emit OnChange(this);
        DrawMark();
    }
    event->accept();
}

}  // namespace tavo
