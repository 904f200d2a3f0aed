// The voltmeter window. Its whole face lives in an image: the dial picture
// is drawn once, and a new value redraws only the value box, the needle and
// the lamp into the face; painting copies the face. The arithmetic lives in
// Voltmeter.
#include "app/instruments/tmvolt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "app/common/font_substitutes.h"

namespace tavo {

namespace {

// The old platform's shapes run over the pixels low to high - 1 of their box
// and a thin outline along the pixels' centres; odd pen widths sit on the
// centres too, even ones between pixels.
QRectF outlineBox(double left, double top, double width, double height) {
    return {left + 0.5, top + 0.5, width - 1.0, height - 1.0};
}

QPointF penPoint(const IntPoint& p, int penWidth) {
    const double off = penWidth % 2 ? 0.5 : 0.0;
    return {p.X + off, p.Y + off};
}

QColor arcColor(DialArc::Pen pen) {
    switch (pen) {
        case DialArc::Pen::Red:
            return QColor(255, 0, 0);
        case DialArc::Pen::Yellow:
            return QColor(255, 255, 0);
        case DialArc::Pen::Black:
            break;
    }
    return Qt::black;
}

// One-pixel three-dimensional frame: raised has the light edge top-left.
void bevel(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

const QRect kDialBox(kVoltDialLeft, kVoltDialTop, kVoltDialWidth, kVoltDialHeight);
const QRect kValueBox(kVoltBoxLeft, kVoltBoxTop, kVoltBoxWidth, kVoltBoxHeight);
const QRect kLampBox(7, kVoltClientHeight - 23, 16, 16);

// What a window manager puts beside the caption of a small fixed window: its
// icon and up to three buttons on the title bar, and the bar's edges.
constexpr int kTitleBarDecorations = 4 * 26 + 24;
// Wider than this the window would crowd the screen; a longer name is cut
// by the window manager and shows in full as the window's tooltip.
constexpr int kMaxClientWidth = 4 * kVoltClientWidth;

}  // namespace

TMVolt::TMVolt(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dial_(kVoltPictureWidth, kVoltPictureHeight, QImage::Format_ARGB32_Premultiplied),
      face_(kVoltClientWidth, kVoltClientHeight, QImage::Format_ARGB32_Premultiplied) {
    setFixedSize(kVoltClientWidth, kVoltClientHeight);
    move(385, 188);
    ApplyFormFont(*this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The name as tooltip also while the run window or another is active.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    // The form's name until the run names the window after its block.
    setWindowTitle(QStringLiteral("MVolt"));
    DrawDial();
    DrawFrame();
    FormPaint();
}

int TMVolt::WidthForCaption(const QString& caption) {
    // Title bars are drawn in the desktop's font, bold: the application's
    // font is its nearest known relative, measured a little generously.
    QFont title = QGuiApplication::font();
    title.setBold(true);
    const int text = QFontMetrics(title).horizontalAdvance(caption) * 11 / 10;
    int widest = kMaxClientWidth;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        widest = std::min(widest, screen->availableGeometry().width() - 40);
    return std::clamp(text + kTitleBarDecorations, kVoltClientWidth, std::max(kVoltClientWidth, widest));
}

void TMVolt::SetRange(const std::string& name, float lower, float upper) {
    meter_.SetRange(lower, upper);
    // The face shows the reading against the new scale at once.
    fitCaption(QString::fromStdString(name));
}

void TMVolt::fitCaption(const QString& caption) {
    setWindowTitle(caption);
    // A title bar too short for the name cuts it; the tooltip holds it in
    // full wherever the window is.
    setToolTip(caption);
    const int width = WidthForCaption(caption);
    if (face_.width() != width) {
        setFixedSize(width, kVoltClientHeight);
        face_ = QImage(width, kVoltClientHeight, QImage::Format_ARGB32_Premultiplied);
        offset_ = (width - kVoltClientWidth) / 2;
    }
    DrawFrame();
    FormPaint();
}

void TMVolt::SetPosition(int left, int top) { move(left, top); }

void TMVolt::SetValue(float value) {
    const Voltmeter::Change change = meter_.SetValue(value);
    if (change.lamp) SetLamp(meter_.State().LampOn);
    if (change.reading) {
        DrawValueBox();
        DrawNeedle();
    }
}

void TMVolt::Show() { show(); }

// Closing, by the run or through the system menu, only hides the window;
// the run frees it at the stop.
void TMVolt::Close() { close(); }

void TMVolt::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.drawImage(event->rect(), face_, event->rect());
}

void TMVolt::DrawDial() {
    const QColor face = palette().color(QPalette::Button);
    dial_.fill(face);
    QPainter p(&dial_);
    p.setRenderHint(QPainter::Antialiasing);
    for (const DialArc& arc : DialArcs(kVoltPictureWidth)) {
        QPen pen(arcColor(arc.pen), arc.penWidth);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawArc(outlineBox(arc.left, arc.top, arc.width, arc.height),
                  static_cast<int>(std::lround(arc.startDeg * 16)), static_cast<int>(std::lround(arc.spanDeg * 16)));
    }
    for (const DialTick& tick : DialTicks(kVoltPictureWidth)) {
        QPen pen(Qt::black, tick.penWidth);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(penPoint(tick.from, tick.penWidth), penPoint(tick.to, tick.penWidth));
    }
}

void TMVolt::DrawFrame() {
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    face_.fill(face);
    QPainter p(&face_);
    bevel(p, face_.rect(), light, shadow);
    p.translate(offset_, 0);
    bevel(p, kDialBox, shadow, light);
    bevel(p, kValueBox, shadow, light);
}

void TMVolt::DrawNeedle() {
    const QRect inner = kDialBox.adjusted(1, 1, -1, -1);
    QPainter p(&face_);
    p.translate(offset_, 0);
    p.setClipRect(inner);
    p.drawImage(inner.topLeft(), dial_);
    p.setRenderHint(QPainter::Antialiasing);
    // A touch wider than a hairline, so the smoothed needle stays black.
    p.setPen(QPen(Qt::black, 1.4));
    const IntPoint pivot = NeedlePivot(kVoltClientWidth);
    const IntPoint tip = NeedleTip(meter_.NeedleAngle(), kVoltClientWidth, kVoltPictureWidth);
    p.drawLine(penPoint(pivot, 1), penPoint(tip, 1));
    ++needleDraws_;
    update(inner.translated(offset_, 0));
}

void TMVolt::DrawValueBox() {
    const QRect inner = kValueBox.adjusted(1, 1, -1, -1);
    QPainter p(&face_);
    p.translate(offset_, 0);
    p.setClipRect(inner);
    p.fillRect(inner, palette().color(QPalette::Button));
    p.setFont(font());
    p.setPen(Qt::black);
    const QFontMetrics metrics(font());
    p.drawText(inner.left(), inner.top() + 1 + metrics.ascent(), QString::fromStdString(meter_.ValueText()));
    update(inner.translated(offset_, 0));
}

void TMVolt::SetLamp(bool on) {
    QPainter p(&face_);
    p.translate(offset_, 0);
    // Smoothed edges blend with what lies below: start from a clean face.
    p.fillRect(kLampBox, palette().color(QPalette::Button));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(palette().color(QPalette::Button));
    p.drawEllipse(outlineBox(kLampBox.x(), kLampBox.y(), kLampBox.width(), kLampBox.height()));
    // A glass lamp: the colour brightest towards its upper left.
    const QColor colour = on ? QColor(255, 0, 0) : QColor(0, 128, 0);
    const QRectF inner = outlineBox(kLampBox.x() + 3, kLampBox.y() + 3, 10, 10);
    QRadialGradient glass(inner.center(), inner.width() / 2.0 + 1.0, inner.center() - QPointF(1.5, 1.5));
    glass.setColorAt(0.0, colour.lighter(150));
    glass.setColorAt(1.0, colour);
    p.setBrush(glass);
    p.drawEllipse(inner);
    update(kLampBox.translated(offset_, 0));
}

void TMVolt::FormPaint() {
    DrawValueBox();
    DrawNeedle();
    SetLamp(meter_.State().LampOn);
}

}  // namespace tavo
