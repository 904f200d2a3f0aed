// The potentiometer window: a raised frame, a sunken frame around the knob,
// and the three numbers beside it. The mapping lives in Potentiometer.
#include "app/instruments/tmpoti.h"
#include "app/common/font_substitutes.h"

#include <QFontMetrics>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>

namespace tavo {

namespace {

// The numbers start at half the window's outer width. The frames of today's
// window managers differ from the thin border the layout was made for, so the
// outer width that border gave (client 187 plus one pixel each side) is
// kept.
constexpr int kTextLeft = 189 / 2;
constexpr int kNumberOffset = 30;
constexpr int kRows[3] = {20, 40, 60};

}  // namespace

TMPoti::TMPoti(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      outerBevel_(new QFrame(this)),
      knobBevel_(new QFrame(this)),
      knob_(new MPoti(this)) {
    setWindowTitle(QStringLiteral("MPoti"));
    setFixedSize(187, 94);
    move(422, 125);
    ApplyFormFont(*this);

    outerBevel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outerBevel_->setLineWidth(1);
    outerBevel_->setGeometry(0, 0, 187, 94);
    knobBevel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    knobBevel_->setLineWidth(1);
    knobBevel_->setGeometry(8, 7, 81, 81);

    // As the form stores them: the size first, then every property. The
    // three sizes are refused at this height and keep their equal defaults.
    knob_->setGeometry(4, 4, 89, 89);
    knob_->SetValue(50);
    knob_->SetMin(0);
    knob_->SetMax(100);
    knob_->SetBorder(16);
    knob_->SetScaleGap(8);
    knob_->SetScale(true);
    knob_->SetPotiHeight(16);
    knob_->SetLightColor(palette().color(QPalette::Light));
    knob_->SetPotiColor(palette().color(QPalette::Button));
    knob_->SetShadowColor(palette().color(QPalette::Dark));
    knob_->SetScaleColor(Qt::black);
    knob_->SetMarkColor(Qt::yellow);
    connect(knob_, &MPoti::OnChange, this, &TMPoti::MPoti1Change);
}

void TMPoti::InitPoti(const std::string& title, float value, float min, float max) {
    const std::int16_t position = poti_.InitPoti(value, min, max);
    setWindowTitle(QString::fromStdString(title));
    knob_->SetValue(position);
    update();
}

void TMPoti::SetPosition(int left, int top) { move(left, top); }

float TMPoti::PotiValue() const { return poti_.PotiValue(); }

bool TMPoti::IsVisible() const { return isVisible(); }

void TMPoti::Show() { show(); }

// Closing, by the run or through the system menu, only hides the window;
// the run frees it at the stop.
void TMPoti::Close() { close(); }

void TMPoti::MPoti1Change(MPoti* sender) {
    poti_.KnobTurned(sender->Value());
    update();
}

void TMPoti::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(knob_->PotiColor());
    const QFontMetrics metrics(font());
    const QString labels[3] = {QStringLiteral("Min:"), QStringLiteral("Akt:"), QStringLiteral("Max:")};
    const std::string numbers[3] = {poti_.MinText(), poti_.CurText(), poti_.MaxText()};
    for (int row = 0; row < 3; ++row) {
        const int baseline = kRows[row] + metrics.ascent();
        p.drawText(kTextLeft, baseline, labels[row]);
        p.drawText(kTextLeft + kNumberOffset, baseline, QString::fromStdString(numbers[row]));
    }
}

}  // namespace tavo
