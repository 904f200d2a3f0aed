// The oscilloscope window: controls at their form places, the screen drawn
// into a picture that its paint event only copies, so repaints cost no trace
// drawing. Sweeps, thinning and readouts are decided by Scope.
#include "app/instruments/tmscope.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/common/font_substitutes.h"
#include "app/instruments/mpoti.h"

namespace tavo {

namespace {

// The screen's look: white, framed black, a grey dotted graticule and a
// black trace.
const QColor kScreenColour(255, 255, 255);
const QColor kFrameColour(0, 0, 0);
const QColor kGridColour(128, 128, 128);
const QColor kTraceColour(0, 0, 0);
constexpr double kTraceWidth = 1.6;

}  // namespace

// Draws the trace, a smoothed polyline of one colour, into an opaque image.
// Each segment lays its coverage into a mask, overlapping segments keep the
// larger share, so joins show no seams; the mask is then blended once. The
// painter's own wide smoothed pen costs milliseconds on a dense zigzag, and
// a fast engine on the shortest time step asks for a thousand sweeps a
// second; this pen takes microseconds for a sweep.
class TracePen {
    // Without SSE4.1 in the baseline, std::floor is a library call; the
    // pen calls it twice per pixel line.
    static int floorInt(double v) {
        const int i = static_cast<int>(v);
        return v < i ? i - 1 : i;
    }

public:
    TracePen(int width, int height)
        : width_(width),
          height_(height),
          cover_(static_cast<std::size_t>(width * height), 0),
          firstRow_(static_cast<std::size_t>(width), height),
          lastRow_(static_cast<std::size_t>(width), -1) {}

    // A segment of the line, `half` pixels to either side of its centre
    // line; coordinates are continuous, pixel (c, r) spans [c, c+1) x [r, r+1).
    void segment(QPointF a, QPointF b, double half) {
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        if (std::abs(dx) >= std::abs(dy)) {
            if (a.x() > b.x()) std::swap(a, b);
            const double slope = dx == 0.0 ? 0.0 : (b.y() - a.y()) / (b.x() - a.x());
            const double across = half * std::sqrt(1.0 + slope * slope);
            for (int c = floorInt(a.x() - half); c <= floorInt(b.x() + half); ++c) {
                const double centre = c + 0.5;
                const double on = std::clamp(centre, a.x(), b.x());
                const double cap = std::clamp(half + 0.5 - std::abs(centre - on), 0.0, 1.0);
                const double y = a.y() + slope * (on - a.x());
                span<true>(c, y - across, y + across, cap);
            }
        } else {
            if (a.y() > b.y()) std::swap(a, b);
            const double slope = (b.x() - a.x()) / (b.y() - a.y());
            const double across = half * std::sqrt(1.0 + slope * slope);
            for (int r = floorInt(a.y() - half); r <= floorInt(b.y() + half); ++r) {
                const double centre = r + 0.5;
                const double on = std::clamp(centre, a.y(), b.y());
                const double cap = std::clamp(half + 0.5 - std::abs(centre - on), 0.0, 1.0);
                const double x = a.x() + slope * (on - a.y());
                span<false>(r, x - across, x + across, cap);
            }
        }
    }

    // Blends the mask into `image` in `colour` and clears it for the next.
    void composite(QImage& image, const QColor& colour) {
        const int tr = colour.red(), tg = colour.green(), tb = colour.blue();
        uchar* bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (int c = 0; c < width_; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            for (int r = firstRow_[ci]; r <= lastRow_[ci]; ++r) {
                std::uint8_t& a = cover_[static_cast<std::size_t>(r * width_ + c)];
                if (a == 0) continue;
                QRgb* pixel = reinterpret_cast<QRgb*>(bits + r * stride) + c;
                const int keep = 255 - a;
                *pixel = qRgb((qRed(*pixel) * keep + tr * a + 127) / 255, (qGreen(*pixel) * keep + tg * a + 127) / 255,
                              (qBlue(*pixel) * keep + tb * a + 127) / 255);
                a = 0;
            }
            firstRow_[ci] = height_;
            lastRow_[ci] = -1;
        }
    }

private:
    // Coverage along one pixel line (a column when `Column`, else a row) of
    // the interval [lo, hi] across it, scaled by `weight`.
    template <bool Column>
    void span(int line, double lo, double hi, double weight) {
        if (weight <= 0.0 || line < 0 || line >= (Column ? width_ : height_)) return;
        const int limit = Column ? height_ : width_;
        const int first = std::max(floorInt(lo), 0);
        const int last = std::min(floorInt(hi), limit - 1);
        if (first > last) return;
        // Successive pixels of a column lie a row apart in the mask.
        const std::size_t step = Column ? static_cast<std::size_t>(width_) : 1;
        std::uint8_t* at =
            cover_.data() + (Column ? static_cast<std::size_t>(first) * step + static_cast<std::size_t>(line)
                                    : static_cast<std::size_t>(line * width_ + first));
        auto lay = [weight](std::uint8_t* cell, double share) {
            const auto value = static_cast<std::uint8_t>(std::min(share * weight, 1.0) * 255.0 + 0.5);
            if (value > *cell) *cell = value;
        };
        // Only the two end pixels are partly covered.
        if (first == last) {
            lay(at, std::min(hi, first + 1.0) - std::max(lo, static_cast<double>(first)));
        } else {
            lay(at, first + 1.0 - std::max(lo, static_cast<double>(first)));
            const auto full = static_cast<std::uint8_t>(std::min(weight, 1.0) * 255.0 + 0.5);
            for (int k = first + 1; k < last; ++k) {
                at += step;
                if (full > *at) *at = full;
            }
            lay(at + step, std::min(hi, last + 1.0) - last);
        }
        if constexpr (Column) {
            const auto ci = static_cast<std::size_t>(line);
            firstRow_[ci] = std::min(firstRow_[ci], first);
            lastRow_[ci] = std::max(lastRow_[ci], last);
        } else {
            for (int k = first; k <= last; ++k) {
                const auto ci = static_cast<std::size_t>(k);
                firstRow_[ci] = std::min(firstRow_[ci], line);
                lastRow_[ci] = std::max(lastRow_[ci], line);
            }
        }
    }

    int width_;
    int height_;
    std::vector<std::uint8_t> cover_;
    std::vector<int> firstRow_;
    std::vector<int> lastRow_;
};

namespace {

// The paint box: copies the picture, pixel for pixel.
class ScopeScreen : public QWidget {
public:
    ScopeScreen(QWidget* parent, TMScope* scope) : QWidget(parent), scope_(scope) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.drawImage(event->rect(), scope_->screenPicture(), event->rect());
    }

private:
    TMScope* scope_;
};

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    l->adjustSize();
    // The labels lie over the knobs' corners; the knobs keep the mouse.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QRadioButton* radio(QWidget* parent, const char* name, const QString& text, int top) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setGeometry(344, top, 421 - 344, 16);
    r->setFocusPolicy(Qt::TabFocus);
    return r;
}

QScrollBar* bar(QWidget* parent, const char* name, Qt::Orientation orientation, const QRect& geometry, int position) {
    auto* b = new QScrollBar(orientation, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    b->setRange(0, kScopeBarMax);
    b->setSingleStep(1);
    b->setPageStep(10);
    b->setValue(position);
    return b;
}

MPoti* knob(QWidget* parent, const char* name, int top, int min, int max) {
    auto* k = new MPoti(parent);
    k->setObjectName(QString::fromLatin1(name));
    k->setGeometry(320, top, 100, 100);
    k->SetMax(static_cast<std::int16_t>(max));
    k->SetMin(static_cast<std::int16_t>(min));
    k->SetValue(static_cast<std::int16_t>((min + max) / 2));
    return k;
}

}  // namespace

TMScope::~TMScope() = default;

TMScope::TMScope(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      background_(kScopeDataWidth, kScopeDataHeight, QImage::Format_ARGB32_Premultiplied),
      picture_(kScopeDataWidth, kScopeDataHeight, QImage::Format_ARGB32_Premultiplied),
      tracePen_(std::make_unique<TracePen>(kScopeDataWidth, kScopeDataHeight)) {
    setWindowTitle(QStringLiteral("MScope"));
    setFixedSize(421, 253);
    move(206, 105);
    ApplyFormFont(*this);

    data_ = new ScopeScreen(this, this);
    data_->setObjectName(QStringLiteral("Data"));
    data_->setGeometry(16, 16, kScopeDataWidth, kScopeDataHeight);

    // Created bottom to top of the stack, so that where the form's controls
    // overlap, the bars and buttons lie over the knobs' empty corners.
    timeKnob_ = knob(this, "MPoti1", 8, kScopeTimeKnobMin, kScopeTimeKnobMax);
    amplKnob_ = knob(this, "MPoti2", 88, kScopeAmplKnobMin, kScopeAmplKnobMax);
    label(this, "Label1", QStringLiteral("Time"), 334, 9);
    label(this, "Label2", QStringLiteral("Ampl."), 334, 90);
    label(this, "Label3", QStringLiteral("Trig."), 358, 169);

    timeLabel_ = label(this, "TimeLabel", QString(), 128, 232);
    ampLabel_ = label(this, "AmpLabel", QString(), 16, 232);
    trigLabel_ = label(this, "TrigLabel", QString(), 240, 232);

    triggerPos_ = radio(this, "TriggerPos", QStringLiteral("Positiv"), 184);
    triggerNeg_ = radio(this, "TriggerNeg", QStringLiteral("Negativ"), 200);
    triggerCont_ = radio(this, "TriggerCont", QStringLiteral("Kont."), 216);
    triggerCont_->setChecked(true);

    triggerBar_ = bar(this, "TriggerBar", Qt::Vertical, QRect(320, 16, 9, 201), kScopeBarMax / 2);
    delayBar_ = bar(this, "DelayBar", Qt::Horizontal, QRect(16, 220, kScopeDataWidth, 9), 0);

    connect(timeKnob_, &MPoti::OnChange, this, &TMScope::MPotiChange);
    connect(amplKnob_, &MPoti::OnChange, this, &TMScope::MPotiChange);
    connect(triggerBar_, &QScrollBar::valueChanged, this, &TMScope::TriggerBarChange);
    for (QRadioButton* r : {triggerPos_, triggerNeg_, triggerCont_}) {
        connect(r, &QRadioButton::toggled, this, &TMScope::TriggerModeChange);
    }

    MPotiChange();
    TriggerBarChange(triggerBar_->value());
    DrawBackground();
    DrawTrace();
}

void TMScope::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TMScope::SetPosition(int left, int top) { move(left, top); }

void TMScope::SetSampleTime(float seconds) {
    scope_.SetSampleTime(seconds);
    MPotiChange();
}

void TMScope::AddSample(float value) {
    if (scope_.AddSample(value)) DrawTrace();
}

void TMScope::RefreshTrace() {
    if (scope_.RefreshTrace()) DrawTrace();
}

void TMScope::Show() { show(); }

// Closing, by the run or through the system menu, only hides the window;
// the run frees it at the stop.
void TMScope::Close() { close(); }

void TMScope::MPotiChange() {
    scope_.MPotiChange(timeKnob_->Value(), amplKnob_->Value());
    // A turned pointer snaps to its whole step.
    timeKnob_->SetValue(static_cast<std::int16_t>(scope_.TimeKnob()));
    amplKnob_->SetValue(static_cast<std::int16_t>(scope_.AmplKnob()));
    ShowReadouts();
}

void TMScope::TriggerBarChange(int position) {
    scope_.TriggerBarChange(position);
    ShowReadouts();
}

void TMScope::TriggerModeChange() {
    if (triggerPos_->isChecked())
        scope_.SetTriggerMode(TriggerMode::Positive);
    else if (triggerNeg_->isChecked())
        scope_.SetTriggerMode(TriggerMode::Negative);
    else
        scope_.SetTriggerMode(TriggerMode::Continuous);
}

void TMScope::ShowReadouts() {
    const ScopeState& s = scope_.State();
    const std::pair<QLabel*, const std::string*> readouts[] = {
        {timeLabel_, &s.TimeLabel}, {ampLabel_, &s.AmpLabel}, {trigLabel_, &s.TrigLabel}};
    for (const auto& [l, text] : readouts) {
        l->setText(QString::fromStdString(*text));
        l->adjustSize();
    }
}

void TMScope::DrawBackground() {
    background_.fill(kScreenColour);
    QPainter p(&background_);
    p.setPen(kFrameColour);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, kScopeDataWidth - 1, kScopeDataHeight - 1);
    // Dotted: every other pixel, crisp, one pixel wide.
    const int rowStep = kScopeDataHeight / 10;
    const int columnStep = kScopeDataWidth / 10;
    for (int i = 1; i <= 9; ++i) {
        const int y = i * rowStep;
        for (int x = 0; x < kScopeDataWidth; x += 2) background_.setPixelColor(x, y, kGridColour);
        const int x = i * columnStep;
        for (int y2 = 0; y2 < kScopeDataHeight; y2 += 2) background_.setPixelColor(x, y2, kGridColour);
    }
}

void TMScope::DrawTrace() {
    sweepRows_ = scope_.SweepRows(delayBar_->value());
    sweepPending_ = true;
    ++traceDraws_;
    data_->update();
}

const QImage& TMScope::screenPicture() {
    if (sweepPending_) {
        const auto now = std::chrono::steady_clock::now();
        const auto frame = std::chrono::milliseconds(kScopeFrameMs);
        if (now - lastLaid_ < frame) {
            if (!repaintScheduled_) {
                repaintScheduled_ = true;
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(frame - (now - lastLaid_));
                QTimer::singleShot(static_cast<int>(wait.count()) + 1, data_, [this] {
                    repaintScheduled_ = false;
                    data_->update();
                });
            }
            return picture_;
        }
        lastLaid_ = now;
    }
    return picture();
}

const QImage& TMScope::picture() const {
    if (!sweepPending_) return picture_;
    sweepPending_ = false;
    std::memcpy(picture_.bits(), background_.constBits(), static_cast<std::size_t>(background_.sizeInBytes()));
    const auto& rows = sweepRows_;
    // Pixel centres; the edge row 200 and column 300 are the last pixels.
    constexpr double kLastX = kScopeDataWidth - 0.5;
    constexpr double kLastY = kScopeDataHeight - 0.5;
    const int step = kScopeDataWidth / (kScopeSweepPoints - 1);
    QPointF points[kScopeSweepPoints];
    for (int i = 0; i < kScopeSweepPoints; ++i) {
        points[i] = QPointF(std::min(i * step + 0.5, kLastX), std::min(rows[i] + 0.5, kLastY));
    }
    for (int i = 1; i < kScopeSweepPoints; ++i) tracePen_->segment(points[i - 1], points[i], kTraceWidth / 2);
    tracePen_->composite(picture_, kTraceColour);
    return picture_;
}

}  // namespace tavo
