// The parameters of the next run as the simulation parameter dialog holds
// them: four edit texts with their parsed values, two check boxes, the saved
// set of the last showing, and the rules that decide whether the dialog may
// close. The Qt dialog is a view over this object.
#pragma once

#include <optional>
#include <string>

namespace tavo {

class Ui;

inline constexpr int kSimParameterHelpContext = 1021;

// The four times of a run, in seconds.
struct SimTimes {
    double Time = 0.0;
    double Delay = 0.0;
    double Step = 0.0;
    double PlotStep = 0.0;
};

// Engine samples one recorded point may stand for: a run keeps every
// (PlotStep / Step)-th sample, that quotient rounded in a 16-bit count.
inline constexpr double kMaxStepsPerInterval = 32767.0;

// Whether PlotStep / Step rounds to a count the run can hold.
inline bool IntervalFitsItsCount(double plotStep, double step) { return plotStep / step < kMaxStepsPerInterval + 0.5; }

class SimParameters {
public:
    enum class Field { SimTime, DelayTime, StepTime, PlotStepTime };

    SimParameters();

    // FormCreate: the six keys of [SimParameter] (defaults "10.0", "0.0",
    // "0.1", "1.0", real time off, automatic end on).
    void FormCreate(const std::string& iniFile);
    // FormShow: ReadValues, then the values become the saved set.
    void FormShow();

    // The text of an edit field; setting it raises the change event
    // (ReadValues), as typing does.
    const std::string& Text(Field field) const;
    void SetText(Field field, const std::string& text);

    // Parses the four texts (leading blanks skipped; a text that is not a
    // number in full gives 0.0), then applies the real-time limit.
    void ReadValues();
    // Sets the four texts from values: width 8, 3 decimals for Time and
    // Delay, 4 for Step and PlotStep.
    void WriteValues(const SimTimes& times);

    // The key filter of the edit fields: the character that reaches the
    // field, or nothing when the key is swallowed.
    static std::optional<char> KeyPress(char key);

    // OK: writes the six keys. The dialog calls it once the close check has
    // passed, so a refused value never reaches the settings file.
    void OKBtnClick(const std::string& iniFile) const;
    // Cancel: puts back the saved times; the check boxes stay as they are.
    void CancelBtnClick();
    // The close check: true when the dialog may close. Shows its messages
    // through `ui`; the shortened measuring time is written into the field.
    bool FormCloseQuery(Ui& ui);

    const SimTimes& Values() const { return values_; }
    const SimTimes& SavedValues() const { return saved_; }

    // Check box "Simulation in Echtzeit": its state and whether it can be
    // used (only while Step is at least 0.01 s).
    bool Echtzeit() const { return echtzeit_; }
    bool EchtzeitEnabled() const { return echtzeitEnabled_; }
    // Sets its state, as the program or a click does; the view disables the
    // box while it cannot be used, and the next ReadValues clears it then.
    void SetEchtzeit(bool checked) { echtzeit_ = checked; }
    // Check box "Automatisches Beenden".
    bool Autostop() const { return autostop_; }
    void SetAutostop(bool checked) { autostop_ = checked; }

private:
    std::string& textOf(Field field);

    std::string simTime_;
    std::string delayTime_;
    std::string stepTime_;
    std::string plotStepTime_;
    SimTimes values_;
    SimTimes saved_;
    bool echtzeit_ = false;
    bool echtzeitEnabled_ = true;
    bool autostop_ = true;
};

}  // namespace tavo
