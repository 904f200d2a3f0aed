/*
 * Builds a modal dialog of fixed size with three tabs and carries its choices to the settings
 * store and the running program. The constructor reads the stored grid and cycle, passes usable
 * forms of them to the setGrid and setCycle callbacks and checks the matching radio buttons, so
 * creating the dialog has an effect even if it is not shown. OKBtnClick goes the other way: it
 * turns the checked buttons back into values, applies them through the same callbacks, writes them
 * and then handles the subsystem folder, whose failure alone keeps the dialog open.
 */
#include "app/shell/tsetupdlg.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/platform/io_error.h"
#include "core/platform/ui.h"
#include "core/settings/settings.h"
#include "core/shell/setup_values.h"

namespace tavo {

namespace {

// Appends the buttons to `buttons` in the order of `choices`, so a button's index is the index of
// its choice. The widgets start without a parent; the layouts hand them to `w` and the box, and
// the caller's addTab takes over `w`.
QWidget* page(const char* text, const char* frame, const std::vector<QString>& choices,
              std::vector<QRadioButton*>& buttons) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* box = new QGroupBox(QString::fromUtf8(frame));
    auto* boxLayout = new QVBoxLayout(box);
    // The group makes the buttons exclusive, so checking one clears the other. It does not own
    // them; as a child of the box it goes when the page goes.
    auto* group = new QButtonGroup(box);
    for (const QString& c : choices) {
        auto* b = new QRadioButton(c);
        group->addButton(b);
        boxLayout->addWidget(b);
        buttons.push_back(b);
    }
    layout->addWidget(box);
    layout->addStretch();
    return w;
}

}  // namespace

TSetupDlg::TSetupDlg(Settings& settings, Ui& ui, std::function<void(int)> setGrid, std::function<void(int)> setCycle,
                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      ui_(ui),
      setGrid_(std::move(setGrid)),
      setCycle_(std::move(setCycle)) {
    setObjectName(QStringLiteral("SetupDlg"));
    setWindowTitle(QStringLiteral("Allgemeine Einstellungen des Systems"));
    setModal(true);

    notebook_ = new QTabWidget;
    std::vector<QRadioButton*> grids;
    std::vector<QRadioButton*> times;
    notebook_->addTab(page("Zur einfacheren Plazierung der Blöcke kann die Arbeitsfläche mit einem Raster versehen "
                           "werden. Bereits plazierte Blöcke bleiben von einer Änderung unberührt.",
                           "Raster", {"1 Pixel", "8 Pixel", "16 Pixel"}, grids),
                      QStringLiteral("Arbeitsfläche"));
    notebook_->addTab(
        page("Bei Echtzeitbetrieb wird jeder visuelle Block mit einer definierten Zykluszeit "
             "aktualisiert. Diese Zeit muß in Abhängigkeit von der Hardware und dem Rechenaufwandt "
             "gewählt werden.",
             "Zykluszeit", {"0.1 Sekunden", "0.2 Sekunden", "0.5 Sekunden", "1.0 Sekunden", "2.0 Sekunden"}, times),
        QStringLiteral("visuelle Blöcke"));
    {
        auto* w = new QWidget;
        auto* pageLayout = new QVBoxLayout(w);
        auto* label = new QLabel(QStringLiteral(
            "Die Palette zeigt auf der Seite \u201ETeilsysteme\u201C die Simulationsdateien dieses Ordners. Bleibt "
            "das Feld leer, ist es der Ordner TEILSYS neben der Objekt Bibliothek."));
        label->setWordWrap(true);
        pageLayout->addWidget(label);
        auto* box = new QGroupBox(QStringLiteral("Ordner"));
        auto* boxLayout = new QVBoxLayout(box);
        subsystemFolder_ = new QLineEdit(QString::fromStdString(settings_.StoredSubsystemPath()));
        subsystemFolder_->setObjectName(QStringLiteral("SubsystemFolder"));
        // The field holds only the stored folder, the placeholder the one in effect. With nothing
        // stored, the folder shows as a hint and not as text that OK would save.
        subsystemFolder_->setPlaceholderText(QString::fromStdString(settings_.SubsystemPath()));
        boxLayout->addWidget(subsystemFolder_);
        pageLayout->addWidget(box);
        pageLayout->addStretch();
        notebook_->addTab(w, QStringLiteral("Teilsysteme"));
    }
    // std::copy does not check the room in its target: grid_ has 3 places and time_ has 5. Another
    // choice on a page needs a larger array and a matching entry in kGridChoices or kCycleChoices.
    std::copy(grids.begin(), grids.end(), grid_.begin());
    std::copy(times.begin(), times.end(), time_.begin());

    QFont bold = font();
    bold.setBold(true);
    auto makeButton = [&](const QString& text) {
        auto* b = new QPushButton(text);
        b->setFont(bold);
        b->setFixedSize(77, 27);
        return b;
    };
    okBtn_ = makeButton(QStringLiteral("OK"));
    cancelBtn_ = makeButton(QStringLiteral("Abbrechen"));
    helpBtn_ = makeButton(QStringLiteral("&Hilfe"));
    okBtn_->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(helpBtn_);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(notebook_, 1);
    layout->addLayout(buttons);
    setFixedSize(427, 273);

    connect(okBtn_, &QPushButton::clicked, this, &TSetupDlg::OKBtnClick);
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpBtn_, &QPushButton::clicked, this, [this] {
        // help_ is looked at when the button is clicked, so SetHelp may come after construction.
        // Without it the button does nothing.
        if (help_) help_(kHelpContext);
    });

    // FormCreate
    workGrid_ = settings_.ReadWorkGrid();
    visualUpdate_ = settings_.ReadVisualUpdate();
    // Only the callback gets the usable value. visualUpdate_ keeps the number as read, so
    // VisualUpdate() may differ from the applied cycle until OK.
    if (setCycle_) setCycle_(static_cast<int>(UsableCycle(visualUpdate_)));
    time_[static_cast<std::size_t>(CycleButtonFor(visualUpdate_))]->setChecked(true);
    if (setGrid_) setGrid_(static_cast<int>(UsableGrid(workGrid_)));
    grid_[static_cast<std::size_t>(GridButtonFor(workGrid_))]->setChecked(true);
}

void TSetupDlg::OKBtnClick() {
    // 500 stands if no button is checked. Otherwise button i picks entry i of kCycleChoices, so
    // that table must follow the order of the labels.
    visualUpdate_ = 500;
    for (std::size_t i = 0; i < time_.size(); ++i) {
        if (time_[i]->isChecked()) {
            visualUpdate_ = kCycleChoices[i];
            break;
        }
    }
    if (setCycle_) setCycle_(static_cast<int>(visualUpdate_));
    workGrid_ = 8;
    for (std::size_t i = 0; i < grid_.size(); ++i) {
        if (grid_[i]->isChecked()) workGrid_ = kGridChoices[i];
    }
    if (setGrid_) setGrid_(static_cast<int>(workGrid_));
    try {
        // A failed write is only reported: both values have already gone to the callbacks, and the
        // method goes on to the folder.
        settings_.WriteSetup(workGrid_, visualUpdate_);
    } catch (const IoError& e) {
        ui_.message(MsgKind::Error, "TAVO", e.what());
    }
    // Blanks around the name are cut off, so a field of spaces counts as empty. An unchanged name
    // skips both the write and the callback.
    const std::string folder = subsystemFolder_->text().trimmed().toStdString();
    if (folder != settings_.StoredSubsystemPath()) {
        try {
            settings_.SetSubsystemPath(folder);
            settings_.WriteSubsystemPath();
        } catch (const IoError& e) {
            // The dialog stays open with the name, so it can be mended.
            ui_.message(MsgKind::Error, "TAVO", e.what());
            // Index 2 is the tab "Teilsysteme", by the order of the addTab calls.
            notebook_->setCurrentIndex(2);
            return;
        }
        subsystemFolder_->setPlaceholderText(QString::fromStdString(settings_.SubsystemPath()));
        if (OnSubsystemFolderChanged) OnSubsystemFolderChanged();
    }
    accept();
}

}  // namespace tavo
