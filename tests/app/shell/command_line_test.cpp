// The program TAVO1 started with a file name, as from a shell or a file
// manager: it opens the file once its windows are up. Seen from outside,
// through the recent files the program writes into its TAVO.INI on opening.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/shell/recent_files.h"
#include "support/program_folder.h"

using namespace tavo;

namespace {

const QString kProgramDir = QStringLiteral(TAVO_PROGRAM_DIR);

// A program folder of its own, so that the program's TAVO.INI is this
// test's: a copy of TAVO1 (which finds its folder from its own file) with
// the library and its pictures beside it.
bool makeProgramFolder(const QString& folder) {
    return test::makeProgramFolder(kProgramDir, folder, {QStringLiteral("DATA/PID.SIM")}) &&
           QFile::copy(QStringLiteral(TAVO_PROGRAM), folder + QStringLiteral("/TAVO1"));
}

// Without a display; the single-instance guard's socket lies in the test's
// folder, so a copy someone runs elsewhere on this machine does not end the
// test's.
QProcessEnvironment programEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The engine library is found in the build's program folder.
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), kProgramDir);
    return env;
}

// Ended however the test ends, so that a failed check leaves no program
// running.
struct Program {
    QProcess process;
    ~Program() {
        process.kill();
        process.waitForFinished(5000);
    }
};

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void aNamedFileIsOpened_data() {
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<QString>("argument");
        QTest::newRow("full name") << QString() << QStringLiteral("@/DATA/PID.SIM");
        QTest::newRow("name relative to the working folder") << QStringLiteral("@/DATA") << QStringLiteral("PID.SIM");
    }

    void aNamedFileIsOpened() {
        QFETCH(QString, workingFolder);
        QFETCH(QString, argument);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("TAVO"));
        QVERIFY(makeProgramFolder(folder));
        const QString sim = folder + QStringLiteral("/DATA/PID.SIM");
        const QString ini = folder + QStringLiteral("/TAVO.INI");

        Program running;
        QProcess& program = running.process;
        program.setProcessEnvironment(programEnvironment(dir));
        program.setWorkingDirectory(workingFolder.isEmpty() ? dir.path()
                                                            : QString(workingFolder).replace(u'@', folder));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(folder + QStringLiteral("/TAVO1"), {QString(argument).replace(u'@', folder)});
        QVERIFY(program.waitForStarted());

        // Opening a diagram puts it at the top of the recent files.
        RecentFiles recent;
        QTRY_VERIFY_WITH_TIMEOUT((recent.Read(ini.toStdString()), !recent.Files().empty()), 15000);
        QCOMPARE(QString::fromStdString(recent.Files().front()), sim);
        QCOMPARE(program.state(), QProcess::Running);
    }
    // A file manager starts the program for a file while a copy runs: the
    // newcomer ends and the running copy opens the file. Each copy has a
    // program folder of its own, so each one's TAVO.INI shows what it opened.
    void aFileNamedToASecondCopyOpensInTheRunningOne() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString firstFolder = dir.filePath(QStringLiteral("ERSTE"));
        const QString secondFolder = dir.filePath(QStringLiteral("ZWEITE"));
        QVERIFY(makeProgramFolder(firstFolder));
        QVERIFY(makeProgramFolder(secondFolder));
        const QString sim = secondFolder + QStringLiteral("/DATA/PID.SIM");

        Program first;
        first.process.setProcessEnvironment(programEnvironment(dir));
        first.process.setProcessChannelMode(QProcess::ForwardedChannels);
        first.process.start(firstFolder + QStringLiteral("/TAVO1"), {});
        QVERIFY(first.process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("run/TAVO-it_SingleInstMsg"))), 15000);

        Program second;
        second.process.setProcessEnvironment(programEnvironment(dir));
        second.process.setProcessChannelMode(QProcess::ForwardedChannels);
        second.process.setWorkingDirectory(secondFolder + QStringLiteral("/DATA"));
        second.process.start(secondFolder + QStringLiteral("/TAVO1"), {QStringLiteral("PID.SIM")});
        QVERIFY(second.process.waitForFinished(15000));
        QCOMPARE(second.process.exitCode(), 0);

        RecentFiles recent;
        QTRY_VERIFY_WITH_TIMEOUT(
            (recent.Read((firstFolder + QStringLiteral("/TAVO.INI")).toStdString()), !recent.Files().empty()), 15000);
        QCOMPARE(QString::fromStdString(recent.Files().front()), sim);
        RecentFiles newcomer;
        newcomer.Read((secondFolder + QStringLiteral("/TAVO.INI")).toStdString());
        QVERIFY2(newcomer.Files().empty(), "the newcomer did not open the file itself");
        QCOMPARE(first.process.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
