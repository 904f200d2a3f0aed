#include "core/model/sim_parameters.h"

#include <cmath>

#include "core/platform/number_format.h"
#include "core/platform/profile.h"
#include "core/platform/short_string.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

constexpr const char* kSection = "SimParameter";

// The limit is held in extended precision, just below the double nearest to
// 0.01, so a typed 0.01 passes.
constexpr long double kRealTimeLimit = 0.01L;

// Points a plot may hold: Time / PlotStep must stay below this.
constexpr double kMaxPoints = 16383.0;

double parseField(const std::string& text) { return parseReal(text).value_or(0.0); }

// The dialog's fixed-point text, unless that is longer than a number token
// may be (from about 1E+252 on): then the files' real form, which every
// reader of the texts takes back.
std::string timeText(double value, int decimals) {
    std::string text = formatFixed(value, 8, decimals);
    if (text.size() <= kShortStringMax) return text;
    text = formatReal23(value);
    return text.substr(text.find_first_not_of(' '));
}

}  // namespace

SimParameters::SimParameters() : simTime_("10.0"), delayTime_("0.0"), stepTime_("0.1"), plotStepTime_("1.0") {
    ReadValues();
}

void SimParameters::FormCreate(const std::string& iniFile) {
    simTime_ = getProfileString(iniFile, kSection, "Time", "10.0");
    delayTime_ = getProfileString(iniFile, kSection, "Delay", "0.0");
    stepTime_ = getProfileString(iniFile, kSection, "Step", "0.1");
    plotStepTime_ = getProfileString(iniFile, kSection, "PlotStep", "1.0");
    echtzeit_ = getProfileInt(iniFile, kSection, "RealTime", 0) != 0;
    autostop_ = getProfileInt(iniFile, kSection, "AutoStop", 1) != 0;
    ReadValues();
}

void SimParameters::FormShow() {
    ReadValues();
    saved_ = values_;
}

std::string& SimParameters::textOf(Field field) {
    switch (field) {
        case Field::SimTime:
            return simTime_;
        case Field::DelayTime:
            return delayTime_;
        case Field::StepTime:
            return stepTime_;
        case Field::PlotStepTime:
            return plotStepTime_;
    }
    return simTime_;
}

const std::string& SimParameters::Text(Field field) const { return const_cast<SimParameters*>(this)->textOf(field); }

void SimParameters::SetText(Field field, const std::string& text) {
    textOf(field) = text;
    ReadValues();
}

void SimParameters::ReadValues() {
    values_.Time = parseField(simTime_);
    values_.Delay = parseField(delayTime_);
    values_.Step = parseField(stepTime_);
    values_.PlotStep = parseField(plotStepTime_);
    if (static_cast<long double>(values_.Step) >= kRealTimeLimit) {
        echtzeitEnabled_ = true;
    } else {
        echtzeit_ = false;
        echtzeitEnabled_ = false;
    }
}

void SimParameters::WriteValues(const SimTimes& times) {
    simTime_ = timeText(times.Time, 3);
    delayTime_ = timeText(times.Delay, 3);
    stepTime_ = timeText(times.Step, 4);
    plotStepTime_ = timeText(times.PlotStep, 4);
    ReadValues();
}

std::optional<char> SimParameters::KeyPress(char key) {
    if (key == ',' || key == '.') return '.';
    if (key == '\b' || (key >= '0' && key <= '9')) return key;
    return std::nullopt;
}

void SimParameters::OKBtnClick(const std::string& iniFile) const {
    writeProfileString(iniFile, kSection, "Time", simTime_);
    writeProfileString(iniFile, kSection, "Delay", delayTime_);
    writeProfileString(iniFile, kSection, "Step", stepTime_);
    writeProfileString(iniFile, kSection, "PlotStep", plotStepTime_);
    writeProfileString(iniFile, kSection, "RealTime", echtzeit_ ? "1" : "0");
    writeProfileString(iniFile, kSection, "AutoStop", autostop_ ? "1" : "0");
}

void SimParameters::CancelBtnClick() { WriteValues(saved_); }

bool SimParameters::FormCloseQuery(Ui& ui) {
    const SimTimes& v = values_;
    if (!(v.Time > v.PlotStep && v.PlotStep >= v.Step && v.Step > 0.0)) {
        ui.message(MsgKind::Information, "Information",
                   "Es muß Simulationsdauer > Meßintervall >= Abtastzeit > 0 gelten!", MsgButtons::Ok,
                   kSimParameterHelpContext);
        return false;
    }
    // A longer interval would record at the wrong times and end the run
    // early.
    if (!IntervalFitsItsCount(v.PlotStep, v.Step)) {
        ui.message(MsgKind::Information, "Information", "Das Meßintervall darf höchstens 32767 Abtastzeiten lang sein!",
                   MsgButtons::Ok, kSimParameterHelpContext);
        return false;
    }
    // Time > PlotStep >= Step > 0 holds here, so the quotient is positive;
    // it may be infinite, which the comparison handles.
    if (std::floor(v.Time / v.PlotStep) + 1.0 > kMaxPoints) {
        ui.message(MsgKind::Information, "Information",
                   "Bei dieser Abtastzeit kann nicht so lange gemessen werden. Die Messdauer wird angepasst.",
                   MsgButtons::Ok, kSimParameterHelpContext);
        SimTimes shortened = v;
        shortened.Time = v.PlotStep * (kMaxPoints - 1.0);
        WriteValues(shortened);
        return false;
    }
    return true;
}

}  // namespace tavo
