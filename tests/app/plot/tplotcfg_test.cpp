// The configuration dialog through the plot window's "&Konfigurieren": what
// it shows, what OK takes over and Cancel leaves alone, the digits fields,
// the curve handlers and the style list drawn in the curve's colour.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/help/thelp.h"
#include "app/plot/plot_registry.h"
#include "app/plot/tplotcfg.h"
#include "app/plot/txplot.h"
#include "plot_test_support.h"
#include "support/find_control.h"
#include "support/numbered.h"
#include "support/recording_ui.h"

using tavo::PlotData;
using tavo::TPlotCfg;
using tavo::TXPlot;
using tavo::test::countNear;
using tavo::test::part;

namespace {

// The parts of a plot the dialog can change.
struct Presentation {
    // Held by value, so a snapshot taken before a dialog run does not follow later changes to the
    // plot.
    std::array<std::int32_t, tavo::kMaxCurves> colors;
    std::array<bool, tavo::kMaxCurves> visible;
    std::array<std::uint8_t, tavo::kMaxCurves> styles;
    std::string title;
    tavo::FontDesc titleFont;
    tavo::FontDesc axisFont;
    bool marks;
    bool lines;
    std::int16_t digits;
    std::int16_t decimals;
    // Compares member by member. A setting added to the struct is compared automatically, but
    // presentation() has to fill it in too.
    friend bool operator==(const Presentation&, const Presentation&) = default;
};

// The values are matched to the members by position, so their order has to be that of the struct's
// declaration.
Presentation presentation(const PlotData& d) {
    return {d.CurveColor, d.CurveVisible, d.CurveStyle, d.Title.str(), d.TitleFont,
            d.AxisFont,   d.MarkPoints,   d.DrawLines,  d.TotalDigits, d.Decimals};
}

}  // namespace

// Each test starts with a fresh plot of three constant curves, works the real dialog through
// configure() and then looks at the plot's data. The font and colour dialogs are answered from
// queues, and messages are recorded instead of shown, so a run needs nobody at the screen.
class TPlotCfgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<tavo::test::RecordingUi> ui;
    std::unique_ptr<tavo::test::AnsweredDialogs> dialogs;
    // Built with the ui and the dialogs, so it is declared after them and destroyed before them.
    std::unique_ptr<tavo::PlotRegistry> registry;
    // A QPointer turns null by itself if the window is deleted elsewhere, which lets cleanup()
    // tell whether there is still something to delete.
    QPointer<TXPlot> plot;

    TPlotCfg& cfg() { return registry->PlotCfg(); }

    // Three curves: small values in red, the largest in blue, a middle one.
    void fill() {
        plot->ResetCurveNames();
        plot->SetCurveName(1, "Klein");
        plot->SetCurveName(2, "Groß");
        plot->SetCurveName(3, "Mitte");
        // Four entries for three curves: entry 0 belongs to the axes, which the dialog lists as
        // "Achsen", and the curves are 1 to 3.
        plot->AllocCurves(4, 50);
        plot->SetTimeAxis(0.0, 5.0);
        // Constant curves make the ranges easy to foresee: five percent is added above and below,
        // so 1 and 100 give 0.95 to 105.
        for (int i = 0; i < 50; ++i) {
            plot->SetPoint(1, i, 1.0f);
            plot->SetPoint(2, i, 100.0f);
            plot->SetPoint(3, i, 10.0f);
        }
        plot->SetPlotTitle("TAVO - Messung");
        plot->Rescale();
    }

    // Runs Configure with `act` working the dialog while it is shown; a
    // dialog that `act` left open is cancelled.
    void configure(const std::function<void(TPlotCfg&)>& act) {
        bool ran = false;
        // Konfigurieren1Click returns only once the dialog is closed, so the work on it has to be
        // queued beforehand. The timer fires in the dialog's own event loop, and the locals
        // captured by reference are still alive then.
        QTimer::singleShot(0, [&] {
            QVERIFY(cfg().isVisible());
            act(cfg());
            ran = true;
            // A failed check inside act returns from act alone, perhaps before its click on OK or
            // Cancel. Without this reject the dialog would stay open and the test would hang.
            if (cfg().isVisible()) cfg().reject();
        });
        plot->Konfigurieren1Click();
        // Catches a run in which the dialog did not appear or act was not reached; the checks
        // inside the lambda cannot end the test function themselves.
        QVERIFY(ran);
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

private slots:
    void initTestCase() { tavo::InstallFontSubstitutes(); }

    void init() {
        ui = std::make_unique<tavo::test::RecordingUi>();
        dialogs = std::make_unique<tavo::test::AnsweredDialogs>();
        registry = std::make_unique<tavo::PlotRegistry>(*ui, dialogs.get());
        plot = new TXPlot(*registry, "PID.SIM");
        fill();
    }

    void cleanup() {
        if (plot) {
            // The explicit delete is to be the only one, so the window must not also delete itself
            // on closing.
            plot->setAttribute(Qt::WA_DeleteOnClose, false);
            delete plot.data();
        }
        // Goes after the plot, which was built on it, and before init() replaces the ui and the
        // dialogs it was given.
        registry.reset();
    }

    void theFormAsDelivered() {
        TPlotCfg& d = cfg();
        QCOMPARE(d.windowTitle(), QStringLiteral("Plot Konfiguration"));
        QCOMPARE(d.size(), QSize(392, 273));
        QCOMPARE(d.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(d.font().pixelSize(), 11);
        // The row in this list is the style's number: choosing row psDot stores psDot as the
        // curve's style.
        QCOMPARE(part<tavo::LineStyleBox>(d, "CBLineStyle")->count(), 5);
        QCOMPARE(part<tavo::LineStyleBox>(d, "CBLineStyle")->itemText(3), QStringLiteral("psDashDot"));
        QVERIFY(part<QComboBox>(d, "CBLineName")->isEditable());
        QVERIFY(part<QPushButton>(d, "OKBtn")->isDefault());
        QCOMPARE(part<QCheckBox>(d, "Mark")->text(), QStringLiteral("Messpunkte markieren"));
        QCOMPARE(part<QCheckBox>(d, "Line")->text(), QStringLiteral("Verbindungen zeichnen"));
        QCOMPARE(part<QCheckBox>(d, "LineVisible")->text(), QStringLiteral("Aktiv"));
        QCOMPARE(part<QPushButton>(d, "BtnLineColor")->text(), QStringLiteral("Farbe"));
        QCOMPARE(part<QPushButton>(d, "TitleFont")->text(), QStringLiteral("Zeichensatz"));
        for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"})
            QVERIFY2(d.findChild<QLabel*>(QString::fromLatin1(name)), name);
        QCOMPARE(d.findChild<QLabel*>(QStringLiteral("Label7"))->text(), QStringLiteral("Nachkommastellen"));
        // Every control lies inside the client area and clear of the others.
        const QList<QWidget*> controls = d.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* w : controls) {
            // Plain frames may surround other controls and are left out of the overlap check. A
            // QLabel is a QFrame by inheritance, so it has to be let back in by name.
            if (w->inherits("QFrame") && !w->inherits("QLabel") && !w->inherits("QLineEdit")) continue;
            QVERIFY2(QRect(0, 0, 392, 273).contains(w->geometry()), qPrintable(w->objectName()));
            for (QWidget* v : controls) {
                if (v == w || (v->inherits("QFrame") && !v->inherits("QLabel") && !v->inherits("QLineEdit"))) continue;
                QVERIFY2(!w->geometry().intersects(v->geometry()),
                         qPrintable(w->objectName() + QStringLiteral(" / ") + v->objectName()));
            }
        }
    }

    void theDialogShowsThePlotsSettings() {
        plot->data().TotalDigits = 10;
        plot->data().Decimals = 3;
        plot->data().MarkPoints = true;
        // Entry 0 is the one selected when the dialog opens; hiding it makes its check box differ
        // from the curves', so the box must really follow the selection.
        plot->data().CurveVisible[0] = false;
        configure([](TPlotCfg& d) {
            QCOMPARE(part<QComboBox>(d, "CBLineName")->count(), 4);
            QCOMPARE(part<QComboBox>(d, "CBLineName")->itemText(0), QStringLiteral("Achsen"));
            QCOMPARE(part<QComboBox>(d, "CBLineName")->itemText(2), QStringLiteral("Groß"));
            QCOMPARE(d.SelectedCurve(), 0);
            QVERIFY(!part<QCheckBox>(d, "LineVisible")->isChecked());
            QCOMPARE(part<QLineEdit>(d, "Edit1")->text(), QStringLiteral("TAVO - Messung"));
            QVERIFY(part<QCheckBox>(d, "Mark")->isChecked());
            QVERIFY(part<QCheckBox>(d, "Line")->isChecked());
            QCOMPARE(part<QLineEdit>(d, "EdLLen")->text(), QStringLiteral("10"));
            QCOMPARE(part<QLineEdit>(d, "EdLPres")->text(), QStringLiteral("3"));
            // Colours are numbers with red in the lowest byte and blue in the third: 0xFF0000 is
            // blue and 0x0000FF is red.
            QCOMPARE(d.Result().Colors[2], 0xFF0000);
            QCOMPARE(d.Result().TitleFont, (tavo::FontDesc{"Times New Roman", 16, tavo::fsItalic, 0}));
            // With the focus on OK, Enter accepts the dialog straight away.
            QCOMPARE(d.focusWidget(), part<QPushButton>(d, "OKBtn"));
            // Picking a curve shows its settings.
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(2);
            // The box was clear for entry 0 and is set now, so the selection alone has refreshed
            // it.
            QVERIFY(part<QCheckBox>(d, "LineVisible")->isChecked());
            QCOMPARE(part<tavo::LineStyleBox>(d, "CBLineStyle")->currentIndex(), 0);
        });
    }

    void okTakesEverythingOver() {
        const tavo::PlotRange before = plot->data().DataRange;
        QFont axis(QStringLiteral("Times New Roman"), 10);
        // One answer for each dialog the test opens; a further one would find its queue empty and
        // count as cancelled.
        dialogs->fonts = {axis};
        dialogs->colors = {QColor(128, 0, 128)};
        configure([](TPlotCfg& d) {
            part<QLineEdit>(d, "Edit1")->setText(QStringLiteral("Sprungantwort"));
            click(part<QCheckBox>(d, "Mark"));
            click(part<QCheckBox>(d, "Line"));
            part<QLineEdit>(d, "EdLLen")->setText(QStringLiteral("6"));
            part<QLineEdit>(d, "EdLPres")->setText(QStringLiteral("0"));
            click(part<QPushButton>(d, "BtnAxFont"));
            // Curve 2 hidden, curve 3 dotted and purple.
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(2);
            // A click toggles the box. The curve starts out visible, so this hides it.
            click(part<QCheckBox>(d, "LineVisible"));
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(3);
            part<tavo::LineStyleBox>(d, "CBLineStyle")->setCurrentIndex(tavo::psDot);
            click(part<QPushButton>(d, "BtnLineColor"));
            click(part<QPushButton>(d, "OKBtn"));
        });
        const PlotData& d = plot->data();
        QCOMPARE(d.Title, "Sprungantwort");
        QCOMPARE(plot->Title()->text(), QStringLiteral("Sprungantwort"));
        QVERIFY(d.MarkPoints);
        QVERIFY(!d.DrawLines);
        QCOMPARE(d.TotalDigits, std::int16_t{6});
        QCOMPARE(d.Decimals, std::int16_t{0});
        // Only the font for the axes was changed, and the window itself takes over its size, as
        // the next check shows.
        QCOMPARE(d.AxisFont, (tavo::FontDesc{"Times New Roman", 10, 0, 0}));
        QCOMPARE(plot->font().pointSize(), 10);
        QVERIFY(!d.CurveVisible[2]);
        QVERIFY(d.CurveVisible[3]);
        QCOMPARE(d.CurveStyle[3], std::uint8_t{tavo::psDot});
        QCOMPARE(d.CurveColor[3], 0x800080);
        // The colour dialog must start from the colour of the curve selected at that moment, curve
        // 3, not from that of the curve edited before it.
        QCOMPARE(dialogs->colorsAsked.at(0), QColor(0, 128, 0));  // green, curve 3's colour
        // The hidden curve held the largest values: the range shrinks.
        QCOMPARE(before.YMax, 105.0f);
        // Curve 2 with its 100 no longer counts, so the largest value left is the 10 of curve 3,
        // and five percent on top gives 10.5.
        QCOMPARE(d.DataRange.YMax, 10.5f);
        QVERIFY(ui->messages.empty());
        // The window is laid out for the new number format.
        QCOMPARE(plot->view().TimeMarks().front().Text, std::string("     0"));
    }

    void cancelLeavesThePlotExactlyAsItWas() {
        const Presentation before = presentation(plot->data());
        const tavo::PlotRange range = plot->data().DataRange;
        // Answers are taken from the front: 20 points go to the title and 5 to the axes, as the
        // buttons are clicked in that order.
        dialogs->fonts = {QFont(QStringLiteral("Times New Roman"), 20), QFont(QStringLiteral("Times New Roman"), 5)};
        dialogs->colors = {QColor(Qt::yellow), QColor(Qt::cyan)};
        configure([](TPlotCfg& d) {
            part<QLineEdit>(d, "Edit1")->setText(QStringLiteral("anders"));
            click(part<QCheckBox>(d, "Mark"));
            click(part<QCheckBox>(d, "Line"));
            part<QLineEdit>(d, "EdLLen")->setText(QStringLiteral("3"));
            click(part<QPushButton>(d, "TitleFont"));
            click(part<QPushButton>(d, "BtnAxFont"));
            // Walks over the axes and all three curves, so an edit that slips through is noticed
            // at each entry. Only two colours are queued, hence the limit on the colour button.
            for (int k = 0; k < 4; ++k) {
                part<QComboBox>(d, "CBLineName")->setCurrentIndex(k);
                click(part<QCheckBox>(d, "LineVisible"));
                part<tavo::LineStyleBox>(d, "CBLineStyle")->setCurrentIndex(4);
                if (k < 2) click(part<QPushButton>(d, "BtnLineColor"));
            }
            click(part<QPushButton>(d, "CancelBtn"));
        });
        QVERIFY(presentation(plot->data()) == before);
        // The range is not part of Presentation and is compared on its own: hiding curves and
        // cancelling must not have led to a new calculation.
        QCOMPARE(plot->data().DataRange, range);
        QCOMPARE(plot->Title()->text(), QStringLiteral("TAVO - Messung"));
        // The next Configure starts from the plot again, not from the
        // abandoned edits.
        configure([](TPlotCfg& d) {
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(1);
            QVERIFY(part<QCheckBox>(d, "LineVisible")->isChecked());
            QCOMPARE(part<tavo::LineStyleBox>(d, "CBLineStyle")->currentIndex(), 0);
            // Entry 1 was given cyan, style 4 and a cleared box before the cancel; red, style 0
            // and a set box show that the dialog was loaded from the plot again.
            QCOMPARE(d.Result().Colors[1], 0x0000FF);
        });
    }

    void digitFieldsTakeOnlyDigitsAndBackspace() {
        configure([](TPlotCfg& d) {
            for (QLineEdit* e : {part<QLineEdit>(d, "EdLLen"), part<QLineEdit>(d, "EdLPres")}) {
                e->clear();
                e->setFocus();
                // Letters, sign, blank and point are swallowed one by one and do not end the
                // input, so the digits around them join up to 123.
                QTest::keyClicks(e, QStringLiteral("1a-2 .x3"));
                QCOMPARE(e->text(), QStringLiteral("123"));
                QTest::keyClick(e, Qt::Key_Backspace);
                QCOMPARE(e->text(), QStringLiteral("12"));
                // The cursor now stands between 1 and 2, so Delete removes the 2 and leaves 1.
                QTest::keyClick(e, Qt::Key_Left);
                QTest::keyClick(e, Qt::Key_Delete);
                QCOMPARE(e->text(), QStringLiteral("1"));
            }
            // Enter still reaches the default button.
            QTest::keyClick(part<QLineEdit>(d, "EdLPres"), Qt::Key_Return);
            // Return was pressed in a digits field and still closed the dialog, so the filter on
            // the keys lets it pass. Both fields hold 1, which the plot has to show afterwards.
            QVERIFY(!d.isVisible());
        });
        QCOMPARE(plot->data().TotalDigits, std::int16_t{1});
        QCOMPARE(plot->data().Decimals, std::int16_t{1});
    }

    // Under X11 the editing keys carry texts of their own (Delete: U+007F),
    // which QTest's key clicks leave empty; they must still edit.
    void editingKeysWorkWithTheTextsX11Gives() {
        // The steps build on each other, each naming the text expected after it: from 123, Home
        // and Delete leave 23, End and Backspace leave 2, "a" and "-" change nothing, and 4 makes
        // 24.
        configure([](TPlotCfg& d) {
            const struct {
                Qt::Key key;
                const char* text;
                const char* after;
            } keys[] = {
                {Qt::Key_Home, "", "123"},      {Qt::Key_Delete, "\x7f", "23"}, {Qt::Key_End, "", "23"},
                {Qt::Key_Backspace, "\b", "2"}, {Qt::Key_A, "a", "2"},          {Qt::Key_Minus, "-", "2"},
                {Qt::Key_4, "4", "24"},
            };
            for (QLineEdit* e : {part<QLineEdit>(d, "EdLLen"), part<QLineEdit>(d, "EdLPres")}) {
                e->setText(QStringLiteral("123"));
                e->setFocus();
                for (const auto& k : keys) {
                    // The event is built by hand because that is the way to give a key a text of
                    // its own choosing, such as U+007F for Delete.
                    QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, QString::fromLatin1(k.text));
                    QApplication::sendEvent(e, &press);
                    QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, QString::fromLatin1(k.text));
                    QApplication::sendEvent(e, &release);
                    QCOMPARE(e->text(), QString::fromLatin1(k.after));
                }
            }
        });
    }

    void anEmptyDigitsFieldIsAConversionError_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<int>("takenDigits");
        // The total is converted before the decimals. If it fails, the plot keeps its 8; if only
        // the decimals fail, the new total of 5 is already in place.
        QTest::newRow("empty total") << QString() << QStringLiteral("1") << 8;
        QTest::newRow("empty decimals") << QStringLiteral("5") << QString() << 5;
        // 99999 consists of digits alone, so the field accepts it, but it exceeds 32767, the
        // largest value of the 16-bit setting, and is refused on OK.
        QTest::newRow("beyond 16 bits") << QStringLiteral("99999") << QStringLiteral("1") << 8;
    }
    void anEmptyDigitsFieldIsAConversionError() {
        QFETCH(QString, digits);
        QFETCH(QString, decimals);
        QFETCH(int, takenDigits);
        configure([&](TPlotCfg& d) {
            part<QLineEdit>(d, "Edit1")->setText(QStringLiteral("Neu"));
            part<QLineEdit>(d, "EdLLen")->setText(digits);
            part<QLineEdit>(d, "EdLPres")->setText(decimals);
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(1);
            click(part<QCheckBox>(d, "LineVisible"));
            click(part<QPushButton>(d, "OKBtn"));
        });
        // One message, since the first field that fails ends the takeover and the rest is not
        // tried.
        QCOMPARE(ui->messages.size(), std::size_t{1});
        QCOMPARE(ui->messages[0].kind, tavo::MsgKind::Error);
        QCOMPARE(ui->messages[0].text, std::string("Ungültige numerische Eingabe"));
        // What comes before the failed field is taken over; the range is not
        // computed anew until the next configuration.
        QCOMPARE(plot->data().Title, "Neu");
        QVERIFY(!plot->data().CurveVisible[1]);
        QCOMPARE(plot->data().TotalDigits, std::int16_t(takenDigits));
        // The plot's former 2 in every row, even where a valid 1 was typed: the decimals come last
        // and were either not reached or not convertible.
        QCOMPARE(plot->data().Decimals, std::int16_t{2});
        // Curve 1 is hidden by now, yet its value 1 less five percent is still the lower end. A
        // new calculation would start from the 10 of curve 3.
        QCOMPARE(plot->data().DataRange.YMin, 0.95f);
    }

    void theStyleListDrawsInTheSelectedCurvesColour() {
        configure([](TPlotCfg& d) {
            // Works on a copy of the dialog's settings and loads it back, which changes the dialog
            // without touching the plot.
            tavo::PlotLook look = d.Result();
            look.Colors[1] = 0x008000;  // green
            d.Load(look);
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(2);
            QVERIFY(countNear(part<tavo::LineStyleBox>(d, "CBLineStyle")->grab().toImage(), QColor(0, 0, 255)) > 20);
            // Curve 1 is green and curve 2 blue, so even a single green pixel here would mean that
            // the list draws in the wrong curve's colour.
            QCOMPARE(countNear(part<tavo::LineStyleBox>(d, "CBLineStyle")->grab().toImage(), QColor(0, 128, 0)), 0);
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(1);
            const QImage solid = part<tavo::LineStyleBox>(d, "CBLineStyle")->grab().toImage();
            const int solidPixels = countNear(solid, QColor(0, 128, 0));
            QVERIFY(solidPixels > 20);
            QCOMPARE(countNear(solid, QColor(0, 0, 255)), 0);
            // Dotted: three on, three off.
            part<tavo::LineStyleBox>(d, "CBLineStyle")->setCurrentIndex(tavo::psDot);
            QCOMPARE(d.Result().Styles[1], std::uint8_t{tavo::psDot});
            // The box is grabbed again after the change; the count is set against the solid line
            // drawn in the same box.
            const int dotted =
                countNear(part<tavo::LineStyleBox>(d, "CBLineStyle")->grab().toImage(), QColor(0, 128, 0));
            // Half of the pixels should remain, so twice the count is compared with the solid
            // line. The slack of 6 is one full period, because the line may end anywhere within
            // it: 100 pixels hold 16 periods with 48 set and 3 more in the rest, and 2 * 51 = 102.
            QVERIFY2(std::abs(dotted * 2 - solidPixels) <= 6,
                     qPrintable(QStringLiteral("%1 of %2").arg(dotted).arg(solidPixels)));
        });
    }

    void theColourButtonRepaintsTheListEvenWhenCancelled() {
        // The first dialog is answered with magenta, the second is cancelled.
        dialogs->colors = {QColor(255, 0, 255), std::nullopt};
        configure([](TPlotCfg& d) {
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(1);
            click(part<QPushButton>(d, "BtnLineColor"));
            QCOMPARE(d.Result().Colors[1], 0xFF00FF);
            QVERIFY(countNear(part<tavo::LineStyleBox>(d, "CBLineStyle")->grab().toImage(), QColor(255, 0, 255)) > 20);
            click(part<QPushButton>(d, "BtnLineColor"));
            // Cancelling keeps the colour from the first click; it does not go back to the plot's
            // red.
            QCOMPARE(d.Result().Colors[1], 0xFF00FF);
        });
        QCOMPARE(dialogs->colorsAsked.size(), std::size_t{2});
        // The second dialog starts from the edited colour in the dialog's copy, not from the one
        // the plot still has.
        QCOMPARE(dialogs->colorsAsked[1], QColor(255, 0, 255));
    }

    void typedTextSelectsNoCurve() {
        const Presentation before = presentation(plot->data());
        configure([](TPlotCfg& d) {
            part<QComboBox>(d, "CBLineName")->setCurrentIndex(1);
            part<QComboBox>(d, "CBLineName")->setEditText(QStringLiteral("Kle"));
            // The text decides, not the row chosen before: "Kle" is only the beginning of "Klein",
            // so entry 1 no longer counts as selected.
            QCOMPARE(d.SelectedCurve(), -1);
            QVERIFY(!part<QCheckBox>(d, "LineVisible")->isEnabled());
            QVERIFY(!part<tavo::LineStyleBox>(d, "CBLineStyle")->isEnabled());
            QVERIFY(!part<QPushButton>(d, "BtnLineColor")->isEnabled());
            // Even a change that reaches the handlers touches no copy.
            part<tavo::LineStyleBox>(d, "CBLineStyle")->setCurrentIndex(3);
            // Disabling a box stops the user but not a call from code, so the style change above
            // does reach the handler, which must leave every entry alone while nothing is
            // selected.
            const auto styles = d.Result().Styles;
            QCOMPARE(styles[1], std::uint8_t{0});
            part<QComboBox>(d, "CBLineName")->setEditText(QStringLiteral("Klein"));
            // Typing the full name selects the curve again without a click in the list.
            QCOMPARE(d.SelectedCurve(), 1);
            QVERIFY(part<QCheckBox>(d, "LineVisible")->isEnabled());
            click(part<QPushButton>(d, "OKBtn"));
        });
        // OK was clicked, so everything was written back; equality means that neither the typing
        // nor the style change got into the settings.
        QVERIFY(presentation(plot->data()) == before);
    }

    void onlyTheFortyOneAttributeEntriesAreOffered() {
        PlotData& d = plot->data();
        d.CurveNames.clear();
        // More names than the dialog offers: 60 against its 41 rows, numbered 0 to 40.
        for (int i = 0; i < 60; ++i) d.CurveNames.emplace_back(tavo::test::numbered("K", i));
        d.CurveColor[50] = 0x123456;
        configure([](TPlotCfg& c) {
            QCOMPARE(part<QComboBox>(c, "CBLineName")->count(), 41);
            // The last row offered; an index one too small in the list or in the takeover would
            // show here.
            part<QComboBox>(c, "CBLineName")->setCurrentIndex(40);
            click(part<QCheckBox>(c, "LineVisible"));
            click(part<QPushButton>(c, "OKBtn"));
        });
        QVERIFY(d.CurveVisible[40]);
        // Entry 50 lies beyond the rows offered. Its marker colour has to survive OK, so the
        // takeover must not reset what the dialog could not show.
        QCOMPARE(d.CurveColor[50], 0x123456);
        QVERIFY(!d.CurveVisible[50]);
    }

    // Wired as the program wires it: the button opens the help window on the
    // dialog's page, above the dialog, which stays open.
    void theHelpButtonOpensTheHelpWindowOnItsPage() {
        tavo::THelp help(QStringLiteral(TAVO_HELP_DIR));
        // The callback refers to the local help window, so it may only be called while this test
        // is running.
        registry->SetHelp([&help](int context) { help.ShowContext(context); });
        QVERIFY(!help.isVisible());
        bool dialogStayed = false;
        configure([&](TPlotCfg& d) {
            click(part<QPushButton>(d, "HelpBtn"));
            // Noted while act is still running, because configure() cancels the open dialog right
            // after it.
            dialogStayed = d.isVisible();
        });
        QVERIFY(help.isVisible());
        QCOMPARE(help.CurrentPage(), QStringLiteral("plot_konfiguration.html"));
        QVERIFY(dialogStayed);
        QCOMPARE(TPlotCfg::kHelpContext, 1015);
    }
};

// QTEST_MAIN supplies the application object that widgets need and runs the slots. The class is
// declared in a .cpp file, so the code moc generates for it is included after it.
QTEST_MAIN(TPlotCfgTest)
#include "tplotcfg_test.moc"
