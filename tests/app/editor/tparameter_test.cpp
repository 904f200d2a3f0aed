// The parameter dialog: its geometry, the key filter of the value fields,
// OK with bad and good fields, Cancel, and the resize rules.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QCloseEvent>
#include <QTimer>
#include <clocale>
#include <functional>
#include <memory>
#include <string>

#include "app/common/font_substitutes.h"
#include "app/editor/tparameter.h"
#include "core/model/block_model.h"
#include "support/numbered.h"
#include "support/recording_ui.h"

namespace tavo {

namespace {

// Builds block number 1 named "Regler" whose parameter i is called P followed by i and has the
// value i, so blockWith(3) holds 1, 2 and 3. Because a value tells its own position, a test can
// see at once which parameter was left alone and which was written.
MObject blockWith(int parCount) {
    MObject b;
    b.Number = 1;
    b.Name = "Regler";
    b.AllocArrays(1, 1, parCount);
    // SetParam counts from 1, while the tests read the Params array from 0: parameter 3 is
    // Params[2].
    for (int i = 1; i <= parCount; ++i) b.SetParam(i, static_cast<float>(i), tavo::test::numbered("P", i));
    return b;
}

}  // namespace

// Each test makes a block, hands it to editWhile() with a function that types and clicks in the
// open dialog, and looks at the block, the dialog's result and the recorded message boxes after it
// has closed. The dialog and the recorder are renewed for each test, so no message or typed text
// carries over.
class TParameterTest : public QObject {
    Q_OBJECT

private:
    // Declared before dialog_, which is constructed with it, and therefore destroyed after it.
    test::RecordingUi ui_;
    std::unique_ptr<TParameter> dialog_;

    // Opens the dialog for `block`, runs `whileOpen` inside it, and returns
    // once `whileOpen` has closed it.
    void editWhile(MObject& block, const std::function<void()>& whileOpen) {
        // The timer's function captures locals by reference. They stay alive while it runs because
        // EditBlock() does not return before the dialog has closed.
        bool ran = false;
        // A zero timer fires once an event loop runs, and the loop here is the one inside
        // EditBlock(). It must be set before that call, since the next statement is not reached
        // while the dialog is open.
        QTimer::singleShot(0, [&] {
            ran = true;
            whileOpen();
            // Ends the dialog when `whileOpen` left it open, either on purpose as in geometry() or
            // because a failed QCOMPARE returned from the function early. Without this EditBlock()
            // would wait forever.
            if (dialog_->isVisible()) dialog_->reject();
        });
        dialog_->EditBlock(block);
        // Had EditBlock() returned without running its loop, the checks inside `whileOpen` would
        // have been skipped unnoticed.
        QVERIFY(ran);
    }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void init() {
        ui_ = test::RecordingUi();
        dialog_ = std::make_unique<TParameter>(ui_);
    }

    void cleanup() { dialog_.reset(); }

    // A row is 56 high and the name takes one too: one parameter gives 2 * 56 + 50 = 162, three
    // give 4 * 56 + 50 = 274. With none the sum is 106, and the least height of 160 applies, the
    // same limit resizeRules() meets.
    void geometry_data() {
        QTest::addColumn<int>("parCount");
        QTest::addColumn<int>("height");
        QTest::newRow("no parameters") << 0 << 160;
        QTest::newRow("one parameter") << 1 << 162;
        QTest::newRow("three parameters") << 3 << 274;
    }

    void geometry() {
        QFETCH(int, parCount);
        QFETCH(int, height);
        MObject b = blockWith(parCount);
        editWhile(b, [&] {
            QCOMPARE(dialog_->windowTitle(), QStringLiteral("Parameter: Regler"));
            QCOMPARE(dialog_->size(), QSize(430, height));
            // The buttons hang from the lower edge, 34 apart: at height 160 they stand at 20, 54
            // and 88, at height 274 at 134, 168 and 202. Their x is 300 on opening; the distance
            // from the right edge counts after a resize, see resizeRules().
            QCOMPARE(dialog_->BtnOk()->geometry(), QRect(300, height - 140, 77, 27));
            QCOMPARE(dialog_->BtnCancel()->geometry(), QRect(300, height - 106, 77, 27));
            QCOMPARE(dialog_->BtnHelp()->geometry(), QRect(300, height - 72, 77, 27));
            // Row 0 is the block's name and parameter i is row i, so there is one row more than
            // there are parameters.
            QCOMPARE(dialog_->LabelAt(0)->text(), QStringLiteral("Bezeichnung:"));
            QCOMPARE(dialog_->EditAt(0)->text(), QStringLiteral("Regler"));
            for (int i = 0; i <= parCount; ++i) {
                QCOMPARE(dialog_->LabelAt(i)->geometry(), QRect(40, i * 56 + 10, 150, 23));
                QCOMPARE(dialog_->EditAt(i)->geometry(), QRect(40, i * 56 + 33, 150, 23));
            }
            for (int i = 1; i <= parCount; ++i) {
                QCOMPARE(dialog_->LabelAt(i)->text(), QStringLiteral("P%1:").arg(i));
                // Four decimals with blanks in front: 1 is shown as four blanks and 1.0000.
                QCOMPARE(dialog_->EditAt(i)->text(), QStringLiteral("    %1.0000").arg(i));
            }
            // An index past the last row gives null, which lets a test ask whether a row exists.
            QVERIFY(!dialog_->EditAt(parCount + 1));
        });
        // The rows are gone once EditBlock() has returned, even the name's. Fields can therefore
        // be read inside `whileOpen` but not after it.
        QVERIFY(!dialog_->EditAt(0));
        QVERIFY(!dialog_->LabelAt(0));
    }

    void valueFieldsTakeOnlyNumbers() {
        MObject b = blockWith(1);
        editWhile(b, [&] {
            QLineEdit* value = dialog_->EditAt(1);
            QLineEdit* name = dialog_->EditAt(0);
            value->clear();
            value->setFocus();
            // The comma becomes a point, x and y are dropped, and digits, minus, E and e pass. The
            // filter judges single characters, not the whole number: "1.5E-3e" is let through
            // although it is no number, and it is left to OK to refuse such text.
            QTest::keyClicks(value, QStringLiteral("1,5xyE-3e"));
            QCOMPARE(value->text(), QStringLiteral("1.5E-3e"));
            // Editing keys must get past the filter too: Backspace takes the last e, Home and
            // Delete take the leading 1.
            QTest::keyClick(value, Qt::Key_Backspace);
            QTest::keyClick(value, Qt::Key_Home);
            QTest::keyClick(value, Qt::Key_Delete);
            QCOMPARE(value->text(), QStringLiteral(".5E-3"));
            name->clear();
            // The name field has no filter, so the comma stays a comma and letters and blanks are
            // kept.
            QTest::keyClicks(name, QStringLiteral("Ä x,1"));
            QCOMPARE(name->text(), QStringLiteral("Ä x,1"));
        });
    }

    // Each bad field gives its own box and keeps its value; the fields
    // after it are still taken, and the dialog closes with OK.
    void okTakesEveryGoodField() {
        MObject b = blockWith(5);
        editWhile(b, [&] {
            dialog_->EditAt(0)->setText(QString());
            // Parameter 1 gets a number too large for a float, 3 and 5 get no number at all.
            // Leading blanks are allowed, and 1E38 still fits, the largest float being about
            // 3.4E38.
            const QStringList typed = {"1E50", "  2.5", "", "1E38", "--1"};
            for (int i = 0; i < 5; ++i) dialog_->EditAt(i + 1)->setText(typed[i]);
            QTest::mouseClick(dialog_->BtnOk(), Qt::LeftButton);
        });
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        // Parameters 1, 3 and 5 still have the values blockWith() gave them.
        QCOMPARE(b.Params[0].Value, 1.0f);
        QCOMPARE(b.Params[1].Value, 2.5f);
        QCOMPARE(b.Params[2].Value, 3.0f);
        QCOMPARE(b.Params[3].Value, 1e38f);
        QCOMPARE(b.Params[4].Value, 5.0f);
        // An empty name is accepted without a box; the three messages below all come from value
        // fields.
        QCOMPARE(b.Name.str(), std::string());
        // The boxes come in the order of the fields: the range message for parameter 1, then the
        // two for 3 and 5.
        QCOMPARE(ui_.messages.size(), std::size_t(3));
        QCOMPARE(ui_.messages[0].caption, std::string("Eingabefehler"));
        QCOMPARE(ui_.messages[0].text, std::string("Der Wertebereich wurde überschritten!"));
        for (int i : {1, 2}) {
            QCOMPARE(ui_.messages[i].caption, std::string("Achtung"));
            QCOMPARE(ui_.messages[i].text,
                     std::string("Ein Datenfeld enthält keinen gültigen Zahlenwert, der Wert bleibt unverändert."));
        }
    }

    // The fields show four decimals; OK must not round a value the person
    // left as it was shown. A field typed over is taken as typed.
    void okKeepsUntouchedValuesExactly() {
        MObject b = blockWith(4);
        // Read back from the shown text, the first would become 0 and the second 1.2346. The
        // fourth is the one typed over below.
        const float exact[] = {0.00002f, 1.23456789f, -98765.4321f, 3.0f};
        for (int i = 0; i < 4; ++i) b.Params[i].Value = exact[i];
        editWhile(b, [&] {
            // Shows that the text alone has lost the value, so OK cannot have got 0.00002 back by
            // reading the field.
            QCOMPARE(dialog_->EditAt(1)->text(), QStringLiteral("    0.0000"));
            dialog_->EditAt(4)->setText(QStringLiteral("0.00002"));
            QTest::mouseClick(dialog_->BtnOk(), Qt::LeftButton);
        });
        QVERIFY(ui_.messages.empty());
        // Exactly, not within QCOMPARE's float tolerance.
        for (int i = 0; i < 3; ++i) QVERIFY2(b.Params[i].Value == exact[i], qPrintable(QString::number(i)));
        QVERIFY(b.Params[3].Value == 0.00002f);
    }

    // The program runs in the person's locale, where the decimal separator
    // may be a comma; the fields always take a point.
    void pointIsTheSeparatorInAGermanLocale() {
        // Copied into a string at once, because a later setlocale() call may overwrite the buffer
        // the pointer refers to.
        const std::string before = std::setlocale(LC_ALL, nullptr);
        // Systems spell the name of this locale differently. A setlocale() call that fails changes
        // nothing, so there is nothing to restore before the skip.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8")) {
            QSKIP("no German locale installed");
        }
        MObject b = blockWith(3);
        editWhile(b, [&] {
            dialog_->EditAt(1)->setText(QStringLiteral("2.5"));
            // Must give the range message and leave the 2 in place. A reader that expected a comma
            // would stop at the point and never see the exponent.
            dialog_->EditAt(2)->setText(QStringLiteral("1.5E50"));
            dialog_->EditAt(3)->setText(QStringLiteral("-0.125e1"));
            QTest::mouseClick(dialog_->BtnOk(), Qt::LeftButton);
        });
        // Put back before the checks: a failed QCOMPARE leaves the function at once, and the later
        // tests would then run in the German locale.
        std::setlocale(LC_ALL, before.c_str());
        QCOMPARE(b.Params[0].Value, 2.5f);
        QCOMPARE(b.Params[1].Value, 2.0f);
        QCOMPARE(b.Params[2].Value, -1.25f);
        QCOMPARE(ui_.messages.size(), std::size_t(1));
        QCOMPARE(ui_.messages[0].caption, std::string("Eingabefehler"));
    }

    void cancelWritesNothing() {
        MObject b = blockWith(2);
        editWhile(b, [&] {
            // Both the name and a value are changed first, so that anything written before the
            // Cancel would show in the block.
            dialog_->EditAt(0)->setText(QStringLiteral("Anders"));
            dialog_->EditAt(1)->setText(QStringLiteral("9"));
            QTest::mouseClick(dialog_->BtnCancel(), Qt::LeftButton);
        });
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QCOMPARE(b.Name.str(), std::string("Regler"));
        QCOMPARE(b.Params[0].Value, 1.0f);
        QVERIFY(ui_.messages.empty());
        QVERIFY(!dialog_->EditAt(0));
    }

    // Some window managers give the dialog a close box although it asks for
    // none: closing it there is Cancel, with no question and nothing written.
    void closeBoxIsCancel() {
        MObject b = blockWith(2);
        editWhile(b, [&] {
            dialog_->EditAt(0)->setText(QStringLiteral("Anders"));
            dialog_->EditAt(1)->setText(QStringLiteral("9"));
            QCloseEvent close;
            // sendEvent() returns after the dialog has handled the event, so its visibility can be
            // checked on the next line, and no window manager is needed.
            QCoreApplication::sendEvent(dialog_.get(), &close);
            QVERIFY(!dialog_->isVisible());
        });
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QCOMPARE(b.Name.str(), std::string("Regler"));
        QCOMPARE(b.Params[0].Value, 1.0f);
        QVERIFY(ui_.messages.empty());
        QVERIFY(!dialog_->EditAt(0));
    }

    // LabelAt() reaches the rows from 50 on, but EditAt() ends at 49. OK leaves the values of
    // parameters 50 and 51 as they were, whatever their fields say.
    void parametersFromFiftyOnAreShownButNotTaken() {
        MObject b = blockWith(51);
        editWhile(b, [&] {
            QVERIFY(dialog_->LabelAt(50));
            QCOMPARE(dialog_->LabelAt(51)->text(), QStringLiteral("P51:"));
            QVERIFY(dialog_->EditAt(49));
            QVERIFY(!dialog_->EditAt(50));
            dialog_->EditAt(49)->setText(QStringLiteral("-4"));
            // Finds the fields EditAt() does not give as well. They are set to 0, so if OK did
            // read one of them, its 50 or 51 would turn into 0.
            const auto edits = dialog_->findChildren<QLineEdit*>();
            for (QLineEdit* e : edits) {
                if (e != dialog_->EditAt(0) && e != dialog_->EditAt(49)) e->setText(QStringLiteral("0"));
            }
            QTest::mouseClick(dialog_->BtnOk(), Qt::LeftButton);
        });
        QCOMPARE(b.Params[48].Value, -4.0f);
        QCOMPARE(b.Params[49].Value, 50.0f);
        QCOMPARE(b.Params[50].Value, 51.0f);
        // Parameter 1 did take its 0, which shows that the fields below 50 were read in the same
        // run.
        QCOMPARE(b.Params[0].Value, 0.0f);
    }

    void resizeRules() {
        MObject b = blockWith(3);
        editWhile(b, [&] {
            // Too small a size is raised to 327 by 160, and the buttons are placed by the raised
            // size, not by the one asked for.
            dialog_->resize(200, 100);
            QCOMPARE(dialog_->size(), QSize(327, 160));
            QCOMPARE(dialog_->BtnOk()->pos(), QPoint(327 - 77 - 40, 20));
            dialog_->resize(600, 400);
            // The right margin is 40 beside a button 77 wide, hence 117. The y follows the height
            // as on opening: 400 - 140 = 260.
            QCOMPARE(dialog_->BtnOk()->pos(), QPoint(600 - 117, 260));
            QCOMPARE(dialog_->BtnCancel()->pos(), QPoint(600 - 117, 294));
            QCOMPARE(dialog_->BtnHelp()->pos(), QPoint(600 - 117, 328));
            // The fields stay where they were: 3 * 56 + 33 = 201.
            QCOMPARE(dialog_->EditAt(3)->pos(), QPoint(40, 201));
        });
    }

    void helpAsksForItsContext() {
        int asked = 0;
        dialog_->OnHelp = [&](int context) { asked = context; };
        MObject b = blockWith(1);
        // Help leaves the dialog open; editWhile() then closes it.
        editWhile(b, [&] { QTest::mouseClick(dialog_->BtnHelp(), Qt::LeftButton); });
        QCOMPARE(asked, 1001);
        // F1 in any field asks for the dialog's context as well.
        for (int field : {0, 1}) {
            // Cleared for each field, so the number found afterwards comes from this key press.
            // Field 1 matters because its key filter must let F1 through.
            asked = 0;
            editWhile(b, [&] {
                dialog_->EditAt(field)->setFocus();
                QTest::keyClick(dialog_->EditAt(field), Qt::Key_F1);
            });
            QCOMPARE(asked, 1001);
        }
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::TParameterTest)
#include "tparameter_test.moc"
