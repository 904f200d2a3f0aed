// The single-instance guard with real processes: a second copy ends with
// exit code 0 and raises the first, a third does the same, and the socket of
// a killed copy does not keep the next one from starting.
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "support/temp_dir.h"

class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<tavo::test::TempDir> dir;

    std::unique_ptr<QProcess> start(const QStringList& files = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(TAVO_PROBE), QStringList{QString::fromStdString(dir->path().string())} + files);
        [&] { QVERIFY(p->waitForStarted(5000)); }();
        return p;
    }

    // Output may come in pieces, so it is collected until the text appears. What is read here is
    // used up: a later call sees only newer output.
    static bool waitForLine(QProcess& p, const QByteArray& text, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        QByteArray seen;
        while (t.elapsed() < ms) {
            p.waitForReadyRead(100);
            seen += p.readAllStandardOutput();
            if (seen.contains(text)) return true;
            // An ended process will print nothing more, so the rest of the time is not waited out.
            if (p.state() == QProcess::NotRunning) return seen.contains(text);
        }
        return false;
    }

    static void stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.kill();
        p.waitForFinished(5000);
    }

private slots:
    void init() { dir = std::make_unique<tavo::test::TempDir>(); }

    void secondAndThirdCopyEndAndRaiseTheFirst() {
        auto first = start();
        QVERIFY(waitForLine(*first, "erster"));
        for (int copy = 2; copy <= 3; ++copy) {
            auto next = start();
            // The wait is shorter than the probe's own limit of 20 seconds, after which it exits
            // with 3. A copy that got no answer therefore fails here.
            QVERIFY(next->waitForFinished(10000));
            QCOMPARE(next->exitStatus(), QProcess::NormalExit);
            QCOMPARE(next->exitCode(), 0);
            QVERIFY(!next->readAllStandardOutput().contains("erster"));
            // Each round needs a new line from the first copy. "offen" shows that its window,
            // minimized at the start, was restored.
            QVERIFY2(waitForLine(*first, "nach vorn offen"), "the running copy came to the front, restored");
        }
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    // The names reach the running copy whole, blanks, umlauts, line ends and
    // the announcement's closing word included, and a message about them,
    // shown after the newcomer went away, does not bring it down.
    void filesOfANewcomerReachTheRunningCopy() {
        auto first = start();
        QVERIFY(waitForLine(*first, "erster"));
        const QStringList files{QStringLiteral("/a b/Legende"), QStringLiteral("/ü/zwei\nZeilen.SIM"),
                                QStringLiteral("/x/ende")};
        auto next = start(files);
        QVERIFY(next->waitForFinished(10000));
        QCOMPARE(next->exitCode(), 0);
        QByteArray expected;
        for (const QString& f : files) expected += "datei [" + f.toLocal8Bit() + "]\n";
        QByteArray seen;
        QElapsedTimer t;
        t.start();
        while (!seen.contains(expected + "gelesen") && first->state() == QProcess::Running && t.elapsed() < 10000) {
            first->waitForReadyRead(100);
            seen += first->readAllStandardOutput();
        }
        QVERIFY2(seen.contains(expected + "gelesen\n"), seen.constData());
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
    }

    void socketOfAKilledCopyDoesNotBlock() {
        auto crashed = start();
        QVERIFY(waitForLine(*crashed, "erster"));
        stop(*crashed);  // SIGKILL: lock file and socket stay behind
        auto next = start();
        QVERIFY(waitForLine(*next, "erster"));
        // Proves that the copy started after the kill is a full first copy, which answers
        // newcomers.
        auto third = start();
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        stop(*next);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
