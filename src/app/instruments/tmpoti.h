// TMPoti: the small window in which the person sets a potentiometer block's
// output during a run with a knob; it shows the lower end, the present value
// and the upper end of the block's range.
#pragma once

#include <QWidget>
#include <string>

#include "app/instruments/mpoti.h"
#include "core/instruments/potentiometer.h"
#include "core/run/run_interfaces.h"

class QFrame;

namespace tavo {

class TMPoti : public QWidget, public PotiView {
    Q_OBJECT

public:
    explicit TMPoti(QWidget* parent = nullptr);

    // PotiView: the run sets the window up, shows it, reads it on every
    // tick while it is visible, and closes it at the stop.
    void InitPoti(const std::string& title, float value, float min, float max) override;
    void SetPosition(int left, int top) override;
    float PotiValue() const override;
    bool IsVisible() const override;
    void Show() override;
    void Close() override;

    const Potentiometer& state() const { return poti_; }
    MPoti* MPoti1() const { return knob_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void MPoti1Change(tavo::MPoti* sender);

private:
    Potentiometer poti_;
    QFrame* outerBevel_;
    QFrame* knobBevel_;
    MPoti* knob_;
};

}  // namespace tavo
