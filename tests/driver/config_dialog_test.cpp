// The configuration dialog as a window: its controls and their layout, what
// OK, Cancel, Escape and the close box do, DRV_CONFIGURE running it modally
// inside the host's QApplication, and a picture of it.
#include "driver/config_dialog.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "driver/dialog_resource.h"
#include "driver/drv_protocol.h"
#include "driver_test_support.h"

namespace tavo::driver {
namespace {

// Opens the dialog on a DriverState and a temporary system.ini, works it with mouse and keyboard
// events, and compares the widgets with kDialogControls and the outcome with the state and the
// file. The file and the state must be set before the dialog is constructed, because it takes its
// first choices from them. Expected geometry comes from pixels(), which scales x and width by the
// average character width and y and height by the character height. The tests that go through the
// module queue their clicks on a timer first, since DRV_CONFIGURE returns only when the dialog has
// ended.
QRect pixels(const DialogRect& r, const DialogBaseUnits& u) {
    return {dialogUnitsToPixelsX(r.x, u.avgCharWidth), dialogUnitsToPixelsY(r.y, u.charHeight),
            dialogUnitsToPixelsX(r.width, u.avgCharWidth), dialogUnitsToPixelsY(r.height, u.charHeight)};
}

class ConfigDialogTest : public ::testing::Test {
protected:
    void click(ConfigDialog& dialog, int id) {
        QAbstractButton* button = dialog.button(id);
        // A failed ASSERT leaves only this helper, not the test that called it, so the id is
        // printed to tell which click was lost.
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Returns a list and not one id, so that no checked button (empty) and several checked at once
    // can both be told from the normal case. It relies on the address buttons having consecutive
    // ids.
    std::vector<int> checkedRadios(const ConfigDialog& dialog) {
        std::vector<int> ids;
        for (int id = kIdFirstAddress; id <= kIdLastAddress; ++id)
            if (dialog.button(id)->isChecked()) ids.push_back(id);
        return ids;
    }

    test::TempSystemIni ini;
    DriverState state;
};

TEST_F(ConfigDialogTest, ControlsInResourceOrderWithTheirTexts) {
    ConfigDialog dialog(state);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("IO Interface Treiber für Tavo"));
    EXPECT_EQ(dialog.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dialog.font().pointSize(), 8);

    // The focus chain holds every control in creation order, the resource's.
    std::vector<QWidget*> children;
    // The focus chain is a ring, so the walk ends when it is back at the dialog. The parent test
    // drops widgets that sit inside a control and are not controls themselves.
    for (QWidget* w = dialog.nextInFocusChain(); w != &dialog; w = w->nextInFocusChain())
        if (w->parentWidget() == &dialog) children.push_back(w);
    // This must stop the test on a mismatch, as the loop below uses one index for both lists.
    ASSERT_EQ(children.size(), kDialogControls.size());
    for (std::size_t i = 0; i < kDialogControls.size(); ++i) {
        const DialogControl& c = kDialogControls[i];
        QWidget* w = children[i];
        SCOPED_TRACE(c.text);
        QString text;
        switch (c.kind) {
            case ControlKind::DefaultButton:
            case ControlKind::Button:
                ASSERT_TRUE(qobject_cast<QPushButton*>(w));
                // Default and plain buttons are the same widget class; only the default flag tells
                // them apart, and it must be off for the plain ones.
                EXPECT_EQ(qobject_cast<QPushButton*>(w)->isDefault(), c.kind == ControlKind::DefaultButton);
                text = qobject_cast<QPushButton*>(w)->text();
                break;
            case ControlKind::CheckBox:
                ASSERT_TRUE(qobject_cast<QCheckBox*>(w));
                text = qobject_cast<QCheckBox*>(w)->text();
                break;
            case ControlKind::RadioButton:
                ASSERT_TRUE(qobject_cast<QRadioButton*>(w));
                text = qobject_cast<QRadioButton*>(w)->text();
                break;
            case ControlKind::StaticText:
                ASSERT_TRUE(qobject_cast<QLabel*>(w));
                text = qobject_cast<QLabel*>(w)->text();
                break;
            case ControlKind::GroupBox:
                ASSERT_TRUE(qobject_cast<QGroupBox*>(w));
                // A group box carries its text as a title, where the other kinds have text().
                text = qobject_cast<QGroupBox*>(w)->title();
                break;
        }
        EXPECT_EQ(text.toStdString(), c.text);
        // Controls with a negative id cannot be looked up by id, so for them only class, text and
        // order are checked.
        if (c.id >= 0) {
            EXPECT_EQ(dialog.control(c.id), w);
        }
    }
    // The blank at the end belongs to the resource text and must survive.
    EXPECT_EQ(dialog.button(kIdLoadAtBoot)->text(), QStringLiteral("Load driver when Windows boots "));
}

TEST_F(ConfigDialogTest, GeometryInDialogUnitsOfTheDialogFont) {
    ConfigDialog dialog(state);
    const DialogBaseUnits units = dialogBaseUnits(dialog.font());
    // Base units of zero would shrink every expected rectangle to nothing and make the comparisons
    // below worthless.
    ASSERT_GT(units.avgCharWidth, 0);
    ASSERT_GT(units.charHeight, 0);
    // Only the size is compared, since the place of a top-level window is up to the window system.
    EXPECT_EQ(dialog.size(), pixels(kDialogRect, units).size());
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // a fixed frame
    for (const DialogControl& c : kDialogControls) {
        if (c.id < 0) continue;
        EXPECT_EQ(dialog.control(c.id)->geometry(), pixels(c.rect, units)) << c.text;
    }
}

// The room a button leaves for its text in the current style.
int textRoom(QAbstractButton* button) {
    QStyleOptionButton option;
    // Takes over the widget's rectangle, font metrics and state, from which the style works out
    // the contents rectangle.
    option.initFrom(button);
    option.text = button->text();
    // The kind decides which part is asked for: check boxes and radio buttons give up room to
    // their indicator, push buttons to their frame.
    if (qobject_cast<QCheckBox*>(button))
        return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
    if (qobject_cast<QRadioButton*>(button))
        return button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

TEST_F(ConfigDialogTest, EachControlTakesTheClicksOnItAndShowsItsTextWhole) {
    ConfigDialog dialog(state);
    dialog.show();
    // Geometry and hit tests count only once the window is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QFontMetrics metrics(dialog.font());
    for (const DialogControl& c : kDialogControls) {
        // These two kinds take no clicks; they are checked after the loop.
        if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::StaticText) continue;
        SCOPED_TRACE(c.text);
        QAbstractButton* button = dialog.button(c.id);
        // Not covered by a group box made after it.
        EXPECT_EQ(dialog.childAt(button->geometry().center()), button);
        // Trimmed because the blank at the end of the load text may be cut off without anyone
        // seeing it.
        EXPECT_LE(metrics.horizontalAdvance(button->text().trimmed()), textRoom(button));
        EXPECT_GE(button->height(), metrics.height());
        EXPECT_TRUE(dialog.rect().contains(button->geometry()));
    }
    // Each box frames its controls; the long text fits its lines.
    const auto groups = dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(groups.size(), 2);
    // The boxes are told apart by title, so their order in the list does not matter.
    QGroupBox* options = groups[0]->title() == QStringLiteral("Driver Options") ? groups[0] : groups[1];
    EXPECT_EQ(options->title(), QStringLiteral("Driver Options"));
    for (int id : {kIdDebugMessages, kIdLoadAtBoot})
        EXPECT_TRUE(options->geometry().contains(dialog.control(id)->geometry())) << id;
    const QRect addresses = dialog.control(kIdAddressGroup)->geometry();
    for (int id = kIdFirstAddress; id <= kIdLastAddress; ++id)
        EXPECT_TRUE(addresses.contains(dialog.control(id)->geometry())) << id;
    // heightForWidth() gives the height the text needs at the label's present width; more than the
    // label's own height would mean cut lines.
    for (auto* label : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
}

TEST_F(ConfigDialogTest, OpensWithTheDriversChoices) {
    // A LoadAtBoot key with nothing after the equals sign counts as on.
    ini.write("[Dummy]\r\nLoadAtBoot=\r\n");
    state.debug = true;
    // 848 is 0x350. Buttons stand 8 apart from 0x300 at id 1004, so this is the tenth after it,
    // 1014.
    state.ioAddress = 848;
    ConfigDialog opened(state);
    EXPECT_TRUE(opened.button(kIdDebugMessages)->isChecked());
    EXPECT_TRUE(opened.button(kIdLoadAtBoot)->isChecked());
    EXPECT_EQ(checkedRadios(opened), std::vector<int>{1014});

    ini.write("[Dummy]\r\nLoadAtBoot=0\r\n");
    state.debug = false;
    // 1000 is 0x3E8, above the last button's 0x350, so no button may be checked.
    state.ioAddress = 1000;
    ConfigDialog outside(state);
    EXPECT_FALSE(outside.button(kIdDebugMessages)->isChecked());
    EXPECT_FALSE(outside.button(kIdLoadAtBoot)->isChecked());
    EXPECT_TRUE(checkedRadios(outside).empty());
}

TEST_F(ConfigDialogTest, OkStoresTheClickedChoicesAndEndsWithOne) {
    // Adress is already in the file and is changed in place; the two keys that are missing are
    // added behind it.
    ini.write("[boot]\r\ndrivers=mmsystem.dll\r\n[Dummy]\r\nAdress=848\r\n");
    state.ioAddress = 848;
    ConfigDialog dialog(state);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click(dialog, kIdDebugMessages);
    click(dialog, kIdLoadAtBoot);
    // Id 1012 is 0x300 + 8 * 8 = 0x340, which is stored as decimal 832.
    click(dialog, 1012);
    EXPECT_EQ(checkedRadios(dialog), std::vector<int>{1012});  // one at a time
    click(dialog, kIdOk);
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(state.debug);
    EXPECT_TRUE(state.bootFlag);
    EXPECT_EQ(state.ioAddress, 832);
    EXPECT_EQ(ini.read(),
              "[boot]\r\ndrivers=mmsystem.dll dummy.drv\r\n[Dummy]\r\nAdress=832\r\nDebugMsgs=1\r\nLoadAtBoot=1\r\n");
}

TEST_F(ConfigDialogTest, CancelEscapeAndTheCloseBoxChangeNothing) {
    const std::string before = "[boot]\r\ndrivers=x\r\n[Dummy]\r\nAdress=848\r\nLoadAtBoot=0\r\n";
    const std::vector<std::function<void(ConfigDialog&)>> ways = {
        [this](ConfigDialog& d) { click(d, kIdCancel); },
        [](ConfigDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](ConfigDialog& d) { d.close(); },
    };
    // The ways share one fixture, so file and state are put back before each new dialog.
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        ini.write(before);
        state.debug = false;
        state.ioAddress = 848;
        state.bootFlag = false;
        ConfigDialog dialog(state);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // All three kinds of choice are changed first; otherwise a dialog that wrongly stored them
        // would go unnoticed.
        click(dialog, kIdDebugMessages);
        click(dialog, kIdLoadAtBoot);
        click(dialog, 1004);
        ways[i](dialog);
        EXPECT_EQ(dialog.result(), 0);
        // A dialog that is still open also has result 0, so this is what shows that it ended.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(ini.read(), before);
        EXPECT_FALSE(state.debug);
        EXPECT_FALSE(state.bootFlag);
        EXPECT_EQ(state.ioAddress, 848);
    }
}

TEST_F(ConfigDialogTest, EnterPressesOk) {
    ConfigDialog dialog(state);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // With the focus on a check box no focused push button can take over as the default, so Return
    // reaches the dialog's own default button.
    dialog.button(kIdDebugMessages)->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), 1);
    // No file existed, so the keys are new. Adress=0 is the untouched state's address, for which
    // no button is checked, and LoadAtBoot is left out because its box did not change.
    EXPECT_EQ(ini.read(), "[Dummy]\r\nDebugMsgs=0\r\nAdress=0\r\n");
}

// Acts on the modal dialog once DRV_CONFIGURE has shown it.
void whenModalShows(std::function<void(QWidget*)> act) {
    // Call this before sending the message: driverProc() blocks in the dialog's event loop, and
    // that loop is what makes the timer fire.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before acting, so that events handled during the clicks cannot start the
            // action again. deleteLater() is needed because the timer owns the connection whose
            // function is running.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
}

void clickControl(QWidget* dialog, int id) {
    // The dialog comes from the module and is known here only as a QWidget, so its controls are
    // found by object name, "control" and the id.
    auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("control%1").arg(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

TEST_F(ConfigDialogTest, ConfigureMessageRunsTheDialogInTheHostApplication) {
    ini.write("[Dummy]\r\nAdress=848\r\n");
    void* module = dlopen(TAVO_DUMMY_DRV, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto driverProc = reinterpret_cast<TavoDriverProc>(dlsym(module, TAVO_DRIVER_PROC_NAME));
    ASSERT_NE(driverProc, nullptr);
    // DRV_LOAD takes the address out of system.ini, so the file is written before it.
    ASSERT_EQ(driverProc(0, 0, DRV_LOAD, 0, 0), 1);

    QString caption;
    whenModalShows([&caption](QWidget* dialog) {
        caption = dialog->windowTitle();
        clickControl(dialog, 1012);
        clickControl(dialog, kIdOk);
    });
    // The return value is the dialog's result: 1 for OK, 0 for Cancel.
    EXPECT_EQ(driverProc(0, 0, DRV_CONFIGURE, 0, 0), 1);
    EXPECT_EQ(caption, QString::fromUtf8("IO Interface Treiber für Tavo"));
    EXPECT_EQ(ini.read(), "[Dummy]\r\nAdress=832\r\nDebugMsgs=0\r\n");

    whenModalShows([](QWidget* dialog) {
        clickControl(dialog, 1004);
        clickControl(dialog, kIdCancel);
    });
    EXPECT_EQ(driverProc(0, 0, DRV_CONFIGURE, 0, 0), 0);
    EXPECT_EQ(ini.read(), "[Dummy]\r\nAdress=832\r\nDebugMsgs=0\r\n");

    // The address chosen by the first OK is the running driver's now.
    whenModalShows([](QWidget* dialog) {
        auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("control1012"));
        // The pointer is tested first, so a missing button fails the check without a crash.
        EXPECT_TRUE(button && button->isChecked());
        clickControl(dialog, kIdCancel);
    });
    EXPECT_EQ(driverProc(0, 0, DRV_CONFIGURE, 0, 0), 0);
    dlclose(module);
}

TEST_F(ConfigDialogTest, ScreenshotOfTheDialog) {
    ini.write("[Dummy]\r\nLoadAtBoot=1\r\n");
    state.debug = true;
    // 0x318 is three steps of 8 above 0x300, which checks button 1007.
    state.ioAddress = 0x318;
    ConfigDialog dialog(state);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString platform = QGuiApplication::platformName();
    // Other platforms put their name into the file name, so their pictures do not overwrite the
    // offscreen one.
    const QString name = platform == QLatin1String("offscreen") ? QStringLiteral("driver_dialog.png")
                                                                : QStringLiteral("driver_dialog_%1.png").arg(platform);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(TAVO_SCREENSHOT_DIR)));
    const QString path = QStringLiteral(TAVO_SCREENSHOT_DIR "/") + name;
    const QPixmap picture = dialog.grab();
    // grab() delivers device pixels while size() is in logical ones; at a ratio of 2 the picture
    // is twice as wide and high.
    EXPECT_EQ(picture.size(), dialog.size() * dialog.devicePixelRatio());
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

}  // namespace
}  // namespace tavo::driver
