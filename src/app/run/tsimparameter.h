// TSimParameter: "Simulationsparameter", the dialog over SimParameters: the
// four times of the next run and its two switches. Shown modally; every way
// of closing it passes the close check.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavo {

class Settings;
class SimParameters;
class Ui;

class TSimParameter : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 1021;

    // FormCreate: the six keys of [SimParameter] into `parameters`.
    TSimParameter(SimParameters& parameters, Settings& settings, Ui& ui, QWidget* parent = nullptr);

    QLineEdit* SimTime() const { return edits_[0]; }
    QLineEdit* DelayTime() const { return edits_[1]; }
    QLineEdit* StepTime() const { return edits_[2]; }
    QLineEdit* PlotStepTime() const { return edits_[3]; }
    QCheckBox* Echtzeit() const { return echtzeit_; }
    QCheckBox* Autostop() const { return autostop_; }
    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }

    // Shows the texts and boxes of the parameters, e.g. after a diagram was
    // loaded while the dialog was hidden.
    void Refresh();
    void SetHelp(std::function<void(int)> help) { help_ = std::move(help); }

public slots:
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape is the Cancel button.
    void reject() override;

private:
    void Change(int field);
    // The close check; closes the dialog with `result` when it passes.
    void closeIfValid(int result);

    SimParameters& parameters_;
    Settings& settings_;
    Ui& ui_;
    std::function<void(int)> help_;
    std::array<QLineEdit*, 4> edits_{};
    QCheckBox* echtzeit_;
    QCheckBox* autostop_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
    QPushButton* helpBtn_;
    bool refreshing_ = false;
};

}  // namespace tavo
