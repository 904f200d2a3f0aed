// The configuration dialog and how DRV_CONFIGURE shows it: inside the host's
// QApplication when there is one, else in one of its own for the time of the
// dialog, when a window system is at hand.
#include "driver/config_dialog.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <clocale>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/configure_runner.h"
#include "driver/dialog_resource.h"

namespace tavo::driver {

DialogBaseUnits dialogBaseUnits(const QFont& font) {
    // The old dialog manager's average: the width of the 52 letters, halved
    // twice with rounding, and the full cell height.
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

ConfigDialog::ConfigDialog(DriverState& state, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      state_(state) {
    // The family is kept even where it is not installed, so that the font
    // system picks its nearest match.
    QFont font(QString::fromLatin1(kDialogFontFamily));
    font.setPointSize(kDialogFontPoints);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setWindowTitle(QString::fromUtf8(kDialogCaption));
    setModal(true);

    const DialogBaseUnits units = dialogBaseUnits(font);
    const auto toPixels = [&units](const DialogRect& r) {
        return QRect(dialogUnitsToPixelsX(r.x, units.avgCharWidth), dialogUnitsToPixelsY(r.y, units.charHeight),
                     dialogUnitsToPixelsX(r.width, units.avgCharWidth),
                     dialogUnitsToPixelsY(r.height, units.charHeight));
    };
    const QRect frame = toPixels(kDialogRect);
    setFixedSize(frame.size());
    move(frame.topLeft());

    // Created in resource order, which is also the tab order. Group boxes
    // only frame their neighbours, as in the resource: they stay below every
    // other control and let clicks through, as the old group boxes did.
    std::vector<QGroupBox*> groups;
    for (const DialogControl& c : kDialogControls) {
        const QString text = QString::fromUtf8(c.text);
        QWidget* widget = nullptr;
        switch (c.kind) {
            case ControlKind::DefaultButton:
            case ControlKind::Button: {
                auto* button = new QPushButton(text, this);
                button->setDefault(c.kind == ControlKind::DefaultButton);
                widget = button;
                break;
            }
            case ControlKind::CheckBox:
                widget = new QCheckBox(text, this);
                break;
            case ControlKind::RadioButton:
                widget = new QRadioButton(text, this);
                break;
            case ControlKind::StaticText: {
                auto* label = new QLabel(text, this);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(true);
                widget = label;
                break;
            }
            case ControlKind::GroupBox: {
                auto* group = new QGroupBox(text, this);
                group->setFocusPolicy(Qt::NoFocus);
                group->setAttribute(Qt::WA_TransparentForMouseEvents);
                groups.push_back(group);
                widget = group;
                break;
            }
        }
        widget->setGeometry(toPixels(c.rect));
        if (c.id >= 0) {
            widget->setObjectName(QStringLiteral("control%1").arg(c.id));
            controls_[c.id] = widget;
        }
    }
    for (QGroupBox* group : groups) group->lower();

    connect(button(kIdOk), &QAbstractButton::clicked, this, [this] { ok(); });
    connect(button(kIdCancel), &QAbstractButton::clicked, this, [this] { done(0); });

    showChoices(initialChoices(state_));
}

QWidget* ConfigDialog::control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QAbstractButton* ConfigDialog::button(int id) const { return qobject_cast<QAbstractButton*>(control(id)); }

void ConfigDialog::showChoices(const DialogChoices& choices) {
    button(kIdDebugMessages)->setChecked(choices.debugMessages);
    button(kIdLoadAtBoot)->setChecked(choices.loadAtBoot);
    if (QAbstractButton* radio = button(choices.addressButton)) radio->setChecked(true);
}

DialogChoices ConfigDialog::choices() const {
    DialogChoices choices;
    choices.debugMessages = button(kIdDebugMessages)->isChecked();
    choices.loadAtBoot = button(kIdLoadAtBoot)->isChecked();
    for (int id = kIdFirstAddress; id <= kIdLastAddress; ++id) {
        if (button(id)->isChecked()) {
            choices.addressButton = id;
            break;
        }
    }
    return choices;
}

void ConfigDialog::ok() {
    applyOk(state_, choices());
    done(1);
}

namespace {

bool canConnect(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

// A local X display answers on its socket. Remote displays are taken on
// trust: probing them could hang on the network.
bool xDisplayReachable(const char* display) {
    if (!display || !*display) return false;
    const std::string name(display);
    const auto colon = name.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = name.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    std::string number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    return canConnect(socketPath, true) || canConnect(socketPath, false);
}

bool waylandReachable() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) return false;
    if (display[0] == '/') return canConnect(display, false);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && canConnect(std::string(runtime) + "/" + display, false);
}

// Without a window system a QApplication would end the host process, so it
// is only created when one can be reached. A platform named explicitly is
// trusted.
bool windowSystemAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    return xDisplayReachable(std::getenv("DISPLAY")) || waylandReachable();
}

bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

}  // namespace

int32_t runConfigureDialog(DriverState& state, void* owner) {
    try {
        if (QCoreApplication* core = QCoreApplication::instance()) {
            // Widgets live on the application's thread only; a host without
            // widgets (a QCoreApplication) cannot show them at all.
            auto* app = qobject_cast<QApplication*>(core);
            if (!app || QThread::currentThread() != app->thread()) return -1;
            ConfigDialog dialog(state, static_cast<QWidget*>(owner));
            return dialog.exec();
        }
        if (!onMainThread() || !windowSystemAvailable()) return -1;
        // A QApplication sets the C locale from the environment; the host
        // gets its own back, so that its number formats stay as they were.
        const std::string hostLocale = std::setlocale(LC_ALL, nullptr);
        int32_t result;
        {
            static int argc = 1;
            static char name[] = "DUMMY.DRV";
            static char* argv[] = {name, nullptr};
            QApplication app(argc, argv);
            ConfigDialog dialog(state);
            result = dialog.exec();
        }
        std::setlocale(LC_ALL, hostLocale.c_str());
        return result;
    } catch (...) {
        return -1;
    }
}

}  // namespace tavo::driver
