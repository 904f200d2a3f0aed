// TMVolt: the voltmeter window of a run: a needle on a dial from the block's
// lower to its upper bound, the value in a box, and a lamp that turns red
// while the value is off the scale. The window is as wide as its caption
// needs, the face centred in it.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

#include "core/instruments/voltmeter.h"
#include "core/run/run_interfaces.h"

namespace tavo {

class TMVolt : public QWidget, public VoltView {
    Q_OBJECT

public:
    explicit TMVolt(QWidget* parent = nullptr);

    // VoltView: the run gives the range once, shows the window, feeds it at
    // every exchange of values (also while hidden) and closes it at the stop.
    void SetRange(const std::string& name, float lower, float upper) override;
    void SetPosition(int left, int top) override;
    void SetValue(float value) override;
    void Show() override;
    void Close() override;

    const Voltmeter& state() const { return meter_; }
    // The window's face as it is shown; painting only copies it. Its parts
    // (dial, value box, lamp) lie `FaceOffset()` pixels to the right of
    // where the 169-pixel face has them.
    const QImage& face() const { return face_; }
    int FaceOffset() const { return offset_; }
    // The client width that leaves room for `caption` in the title bar a
    // window manager draws, beside its icon and buttons: at least the face's
    // 169 pixels, at most what the screen allows.
    static int WidthForCaption(const QString& caption);
    const QImage& dialPicture() const { return dial_; }
    // How often the needle was drawn: a value that did not change draws
    // nothing.
    int needleDraws() const { return needleDraws_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawDial();
    void DrawFrame();
    void DrawNeedle();
    void DrawValueBox();
    void SetLamp(bool on);
    void FormPaint();
    void fitCaption(const QString& caption);

    Voltmeter meter_;
    QImage dial_;
    QImage face_;
    int offset_ = 0;
    int needleDraws_ = 0;
};

}  // namespace tavo
