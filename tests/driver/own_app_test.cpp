// DRV_CONFIGURE in a host without a QApplication, such as the headless
// runner: the module makes one for the time of the dialog and removes it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <clocale>
#include <thread>

#include "driver/drv_protocol.h"
#include "driver_test_support.h"

namespace {

using tavo::test::ScopedEnv;
using tavo::test::TempSystemIni;

// Waits on a second thread for the module's QApplication, then has the
// application's own thread click `buttonId` of the modal dialog. Posting an
// event is the one thing another thread may do to it.
class DialogClicker {
public:
    explicit DialogClicker(int buttonId)
        : thread_([this, buttonId] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                  if (QCoreApplication* app = QCoreApplication::instance()) {
                      QMetaObject::invokeMethod(
                          app, [buttonId] { clickWhenShown(buttonId); }, Qt::QueuedConnection);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~DialogClicker() {
        stop_ = true;
        thread_.join();
    }

private:
    static void clickWhenShown(int buttonId) {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            QTimer::singleShot(10, [buttonId] { clickWhenShown(buttonId); });
            return;
        }
        if (auto* b = dialog->findChild<QAbstractButton*>(QStringLiteral("control%1").arg(buttonId))) b->click();
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(OwnApplication, TheModuleMakesAndRemovesItsOwnApplication) {
    ScopedEnv env;
    env.set("QT_QPA_PLATFORM", "offscreen");
    env.set("LC_ALL", "C.UTF-8");
    ASSERT_STREQ(std::setlocale(LC_ALL, "C"), "C");
    TempSystemIni ini;
    ini.write("[Dummy]\r\nAdress=800\r\n");
    ASSERT_EQ(QCoreApplication::instance(), nullptr);

    void* module = dlopen(TAVO_DUMMY_DRV, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto driverProc = reinterpret_cast<TavoDriverProc>(dlsym(module, TAVO_DRIVER_PROC_NAME));
    ASSERT_NE(driverProc, nullptr);
    ASSERT_EQ(driverProc(0, 0, DRV_LOAD, 0, 0), 1);

    {
        DialogClicker clicker(1);  // OK
        EXPECT_EQ(driverProc(0, 0, DRV_CONFIGURE, 0, 0), 1);
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");  // the host's locale, not the environment's
    EXPECT_EQ(ini.read(), "[Dummy]\r\nAdress=800\r\nDebugMsgs=0\r\n");

    // A second application after the first is gone.
    {
        DialogClicker clicker(2);  // Cancel
        EXPECT_EQ(driverProc(0, 0, DRV_CONFIGURE, 0, 0), 0);
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(dlclose(module), 0);
}

}  // namespace
