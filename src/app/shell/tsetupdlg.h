// TSetupDlg: "Allgemeine Einstellungen des Systems", the worksheet's grid,
// the update cycle of the visual blocks during a real-time run and the
// palette's subsystem folder, on three pages. Applies the stored values at
// creation.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QLineEdit;
class QRadioButton;
class QTabWidget;
class QPushButton;

namespace tavo {

class Settings;
class Ui;

class TSetupDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 1053;

    // FormCreate: reads [Setup], hands the cycle to `setCycle` (the run
    // window's timer) and the grid to `setGrid` (the worksheet), checks the
    // buttons.
    TSetupDlg(Settings& settings, Ui& ui, std::function<void(int)> setGrid, std::function<void(int)> setCycle,
              QWidget* parent = nullptr);

    long WorkGrid() const { return workGrid_; }
    long VisualUpdate() const { return visualUpdate_; }

    QRadioButton* Grid(int i) const { return grid_[static_cast<std::size_t>(i)]; }
    QRadioButton* Time(int i) const { return time_[static_cast<std::size_t>(i)]; }
    QTabWidget* Notebook() const { return notebook_; }
    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }
    QPushButton* HelpBtn() const { return helpBtn_; }
    // The page "Teilsysteme": the palette's subsystem folder, empty for the
    // default beside the object library.
    QLineEdit* SubsystemFolder() const { return subsystemFolder_; }

    void SetHelp(std::function<void(int)> help) { help_ = std::move(help); }
    // Called after OK set another subsystem folder.
    std::function<void()> OnSubsystemFolderChanged;

public slots:
    void OKBtnClick();

private:
    Settings& settings_;
    Ui& ui_;
    std::function<void(int)> setGrid_;
    std::function<void(int)> setCycle_;
    std::function<void(int)> help_;
    long workGrid_ = 8;
    long visualUpdate_ = 500;
    QTabWidget* notebook_;
    std::array<QRadioButton*, 3> grid_{};
    std::array<QRadioButton*, 5> time_{};
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
    QPushButton* helpBtn_;
    QLineEdit* subsystemFolder_;
};

}  // namespace tavo
