// The help window: every help context number opens its page, the menu's
// commands open theirs, the contents list names every page and follows the
// page shown, the search finds words however their umlauts are typed and
// marks them, F1 opens the page of the window in front, and the window stays
// usable above a modal dialog.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "app/help/thelp.h"

// A window of the program that carries no "helpContext" property: its help
// context comes from its class.
class TSetupDlg : public QDialog {
    Q_OBJECT
};

// An instrument window: no help context number, but a page.
class TMScope : public QWidget {
    Q_OBJECT
};

namespace tavo {

// Each test gets its own THelp on the built help folder and works it as a person would, through
// the Show... calls of the menu, the search button, the contents list or F1. The checks then
// compare three things that must agree: the page in the browser, the line marked in the contents
// and the marks of the search. The tests rely on the real help texts, so a changed heading or page
// name can fail them.
class THelpTest : public QObject {
    Q_OBJECT

    std::unique_ptr<THelp> help_;

    // The file names behind the search results, in the order listed. The visible text of an item
    // is not used; its page is kept under Qt::UserRole.
    QStringList resultPages() const {
        QStringList pages;
        for (int i = 0; i < help_->SearchResults()->count(); ++i)
            pages << help_->SearchResults()->item(i)->data(Qt::UserRole).toString();
        return pages;
    }

    QStringList contentsTargets() const {
        QStringList targets;
        // This iterator also visits nested items, so the sections below a page are included. Their
        // targets carry a fragment, as in "arbeitsflaeche.html#verbinden".
        for (QTreeWidgetItemIterator it(help_->ContentsList()); *it; ++it)
            targets << (*it)->data(0, Qt::UserRole).toString();
        return targets;
    }

    // Goes through the field and the button, so the connection between the button and the search
    // is tested along with the search itself.
    void search(const QString& query) {
        help_->SearchField()->setText(query);
        QTest::mouseClick(help_->SearchButton(), Qt::LeftButton);
    }

private slots:
    // A new window for each test: page history, search marks and the window's place would
    // otherwise carry over.
    void init() { help_ = std::make_unique<THelp>(QStringLiteral(TAVO_HELP_DIR)); }
    void cleanup() { help_.reset(); }

    // A number added here must also be added to the list in everyContextHasARowAbove(), which
    // compares that list with the numbers the program knows.
    void contextOpensItsPage_data() {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("worksheet") << 1000 << "arbeitsflaeche.html"
                                   << "Die Arbeitsfläche";
        QTest::newRow("block parameter dialog") << 1001 << "parameter.html"
                                                << "Der Parameter-Dialog";
        QTest::newRow("main window") << 1012 << "hauptfenster.html"
                                     << "Das Hauptfenster";
        QTest::newRow("plot window") << 1013 << "messdaten.html"
                                     << "Das Fenster Messdaten";
        QTest::newRow("palette") << 1014 << "objekte.html"
                                 << "Das Objekt-Fenster";
        QTest::newRow("plot configuration") << 1015 << "plot_konfiguration.html"
                                            << "Die Plot-Konfiguration";
        QTest::newRow("run window") << 1020 << "simulation.html"
                                    << "Das Simulationsfenster";
        QTest::newRow("simulation parameters") << 1021 << "simulationsparameter.html"
                                               << "Simulationsparameter";
        QTest::newRow("setup dialog") << 1053 << "einstellungen.html"
                                      << "Allgemeine Einstellungen des Systems";
    }
    void contextOpensItsPage() {
        QFETCH(int, context);
        QFETCH(QString, page);
        QFETCH(QString, title);
        help_->ShowContext(context);
        // Nothing has shown the window before, so ShowContext() must bring it up by itself.
        QVERIFY(help_->isVisible());
        QCOMPARE(help_->CurrentPage(), page);
        QCOMPARE(help_->windowTitle(), "Hilfe - " + title);
        // The title is expected in the page's text as well, so a window title over the wrong page
        // would be noticed.
        QVERIFY(help_->Browser()->toPlainText().contains(title));
    }

    void everyContextHasARowAbove() {
        // Kept in ascending order, because the known numbers are sorted before the comparison. A
        // context new to HelpContexts() fails here until it has a number in this list.
        QList<int> tested{1000, 1001, 1012, 1013, 1014, 1015, 1020, 1021, 1053};
        QList<int> known = HelpContexts();
        std::sort(known.begin(), known.end());
        QCOMPARE(known, tested);
    }

    void unknownContextShowsContentsWithANote() {
        // A number without a page still opens the help, at the contents, and the status line names
        // the number asked for.
        help_->ShowContext(4711);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("inhalt.html"));
        QVERIFY2(help_->StatusText().contains(QLatin1String("4711")), qPrintable(help_->StatusText()));
    }

    void menuCommandsOpenTheirPages() {
        help_->ShowTutorial();
        QCOMPARE(help_->CurrentPage(), QStringLiteral("beispiel.html"));
        help_->ShowHelpOnHelp();
        QCOMPARE(help_->CurrentPage(), QStringLiteral("hilfe_benutzen.html"));
        help_->ShowContents();
        QCOMPARE(help_->CurrentPage(), QStringLiteral("inhalt.html"));
        // Tab 0 holds the contents and tab 1 the search.
        QCOMPARE(help_->Tabs()->currentIndex(), 0);
        // Without a word the command just turns to the search tab and leaves the page as it is.
        // With a word, as below, it fills the field, searches and opens the first hit.
        help_->ShowSearch();
        QCOMPARE(help_->Tabs()->currentIndex(), 1);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("inhalt.html"));
        help_->ShowSearch(QStringLiteral("Voltmeter"));
        QCOMPARE(help_->SearchField()->text(), QStringLiteral("Voltmeter"));
        QCOMPARE(help_->CurrentPage(), QStringLiteral("voltmeter.html"));
    }

    void contentsListsEveryPage() {
        QStringList listed;
        // Cut at the "#", so a section counts for its page: "arbeitsflaeche.html#verbinden" lists
        // arbeitsflaeche.html.
        for (const QString& t : contentsTargets()) listed << t.section(QLatin1Char('#'), 0, 0);
        QStringList missing;
        // inhalt.html is excused because it is the contents page itself;
        // contentsFollowEveryWayToAPage() expects it to have no line.
        for (const QString& page : help_->Index().Pages())
            if (page != QLatin1String("inhalt.html") && !listed.contains(page)) missing << page;
        QVERIFY2(missing.isEmpty(), qPrintable("not in the contents: " + missing.join(", ")));
        // Sections stand below their page.
        const auto items =
            help_->ContentsList()->findItems(QStringLiteral("Menü Datei"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        QVERIFY(items.first()->parent());
        QCOMPARE(items.first()->parent()->data(0, Qt::UserRole).toString(), QStringLiteral("hauptfenster.html"));
    }

    void contentsEntryOpensItsPageAndFollowsThePage() {
        help_->show();
        const auto items = help_->ContentsList()->findItems(QStringLiteral("Das Simulationsfenster"),
                                                            Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(items.size(), 1);
        // The signal is emitted directly, so the line need not be scrolled into view or hit with
        // the mouse.
        emit help_->ContentsList()->itemClicked(items.first(), 0);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("simulation.html"));
        // The other direction: a page opened from elsewhere moves the current line of the list.
        help_->ShowContext(1013);
        QCOMPARE(help_->ContentsList()->currentItem()->data(0, Qt::UserRole).toString(),
                 QStringLiteral("messdaten.html"));
        // Where the list has a line for the section, that line becomes current and not the one of
        // the page.
        help_->ShowPage(QStringLiteral("arbeitsflaeche.html#verbinden"));
        QCOMPARE(help_->ContentsList()->currentItem()->data(0, Qt::UserRole).toString(),
                 QStringLiteral("arbeitsflaeche.html#verbinden"));
    }

    // Wherever the page comes from (the contents, a link, back and forward,
    // a search), the list marks its line and only its line, and shows it;
    // a page the list has no line for leaves no line marked.
    void contentsFollowEveryWayToAPage() {
        help_->show();
        QTreeWidget* list = help_->ContentsList();
        // Joins the targets of all selected lines, and adds a note if there is no current line.
        // One comparison thus covers both: a second marked line would add a second name, and a
        // selection left behind would stand before the note.
        auto marked = [&] {
            const auto selected = list->selectedItems();
            QStringList targets;
            for (const QTreeWidgetItem* i : selected) targets << i->data(0, Qt::UserRole).toString();
            if (!list->currentItem()) targets << QStringLiteral("(no current line)");
            return targets.join(QLatin1Char(' '));
        };
        auto link = [&](const QString& target) {
            // What a click on a link does: the target resolved against the
            // page shown.
            help_->Browser()->setSource(help_->Browser()->source().resolved(QUrl(target)));
        };
        const auto voltmeter =
            list->findItems(QStringLiteral("Das Voltmeter"), Qt::MatchExactly | Qt::MatchRecursive).first();
        emit list->itemClicked(voltmeter, 0);
        QCOMPARE(marked(), QStringLiteral("voltmeter.html"));
        link(QStringLiteral("inhalt.html"));
        QCOMPARE(help_->CurrentPage(), QStringLiteral("inhalt.html"));
        QCOMPARE(marked(), QStringLiteral("(no current line)"));
        link(QStringLiteral("beispiel.html#schritt5"));
        QCOMPARE(marked(), QStringLiteral("beispiel.html#schritt5"));
        // A step the list has no line of its own for: the page's line.
        link(QStringLiteral("#schritt6"));
        QCOMPARE(marked(), QStringLiteral("beispiel.html"));
        link(QStringLiteral("#schritt7"));
        QCOMPARE(marked(), QStringLiteral("beispiel.html#schritt7"));
        // The history now runs voltmeter, inhalt, schritt5, schritt6, schritt7. One step back is
        // schritt6, marked by its page's line; two more reach inhalt, and one forward is schritt5
        // again.
        help_->Browser()->backward();
        QCOMPARE(marked(), QStringLiteral("beispiel.html"));
        help_->Browser()->backward();
        help_->Browser()->backward();
        QCOMPARE(help_->CurrentPage(), QStringLiteral("inhalt.html"));
        QCOMPARE(marked(), QStringLiteral("(no current line)"));
        help_->Browser()->forward();
        QCOMPARE(marked(), QStringLiteral("beispiel.html#schritt5"));
        help_->ShowContents();
        QCOMPARE(marked(), QStringLiteral("(no current line)"));
        search(QStringLiteral("Voltmeter"));
        QCOMPARE(marked(), QStringLiteral("voltmeter.html"));
        // The marked line is in view, the list scrolled to it if need be.
        help_->ShowPage(QStringLiteral("hilfe_benutzen.html"));
        QCOMPARE(marked(), QStringLiteral("hilfe_benutzen.html"));
        // The whole line must lie inside the visible part of the list, not just its upper edge.
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->currentItem())));
    }

    // The window comes up wholly on the screen, smaller than it would be
    // where the screen is small, and keeps the place the person gives it.
    void theWindowFitsTheScreen() {
        help_->ShowContents();
        // The frame around the window is known once the window system has shown it, so its
        // geometry is not read earlier.
        QVERIFY(QTest::qWaitForWindowExposed(help_.get()));
        const QRect screen = help_->screen()->availableGeometry();
        // The frame is compared, not the inner area, so the title bar must be on the screen too.
        QVERIFY2(screen.contains(help_->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                                         .arg(help_->frameGeometry().x())
                                                                         .arg(help_->frameGeometry().y())
                                                                         .arg(help_->frameGeometry().width())
                                                                         .arg(help_->frameGeometry().height())
                                                                         .arg(screen.width())
                                                                         .arg(screen.height())));
        // The smaller of 920 and three quarters of the screen: on a screen 1920 wide that is 920,
        // on one 1024 wide it is 768.
        QVERIFY(help_->width() >= std::min(920, screen.width() * 3 / 4));
        help_->move(screen.topLeft() + QPoint(20, 30));
        // Read back instead of assumed, since a window manager may put the window a little beside
        // the place asked for.
        const QPoint moved = help_->pos();
        help_->close();
        // Showing the window again must not place it anew.
        help_->ShowContext(1013);
        QCOMPARE(help_->pos(), moved);
    }

    // `marked` is the spelling that stands on the page, which may differ from the one typed:
    // "Stoergroesse" must mark "Störgröße".
    void searchFindsWordsWhateverTheirUmlauts_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("marked");
        QTest::newRow("umlaut as typed") << "Arbeitsfläche"
                                         << "arbeitsflaeche.html"
                                         << "Arbeitsfläche";
        QTest::newRow("umlaut as ae") << "arbeitsflaeche"
                                      << "arbeitsflaeche.html"
                                      << "Arbeitsfläche";
        QTest::newRow("capitals") << "ARBEITSFLÄCHE"
                                  << "arbeitsflaeche.html"
                                  << "Arbeitsfläche";
        QTest::newRow("sharp s as ss") << "Messdauer"
                                       << "simulationsparameter.html"
                                       << "Meßdauer";
        QTest::newRow("sharp s as typed") << "Meßintervall"
                                          << "simulationsparameter.html"
                                          << "Meßintervall";
        QTest::newRow("oe and ss") << "Stoergroesse"
                                   << "beispiel.html"
                                   << "Störgröße";
    }
    void searchFindsWordsWhateverTheirUmlauts() {
        QFETCH(QString, query);
        QFETCH(QString, page);
        QFETCH(QString, marked);
        help_->show();
        search(query);
        // The page need not be the first hit, so its row is looked up and then clicked.
        const int row = int(resultPages().indexOf(page));
        QVERIFY2(row >= 0, qPrintable(query + " found only " + resultPages().join(", ")));
        // The view takes mouse events through its viewport, and visualItemRect() is given in the
        // viewport's coordinates.
        QTest::mouseClick(help_->SearchResults()->viewport(), Qt::LeftButton, {},
                          help_->SearchResults()->visualItemRect(help_->SearchResults()->item(row)).center());
        QCOMPARE(help_->CurrentPage(), page);
        const auto marks = help_->Browser()->extraSelections();
        QVERIFY(!marks.isEmpty());
        // The pattern the index offers for a word is used to check the marks: whatever is marked
        // must be a spelling of the word searched for.
        const QRegularExpression word = HelpIndex::WordPattern(query);
        bool spelledAsOnThePage = false;
        for (const auto& m : marks) {
            const QString text = m.cursor.selectedText();
            QVERIFY2(word.match(text).hasMatch(), qPrintable(text));
            // One mark in the expected spelling is enough, as a page may hold the word in several.
            // Capitals are ignored, so "ARBEITSFLÄCHE" would count for "Arbeitsfläche".
            spelledAsOnThePage |= text.toCaseFolded() == marked.toCaseFolded();
        }
        QVERIFY2(spelledAsOnThePage, qPrintable(marked + " not marked"));
        // The first mark is scrolled to.
        int first = marks.first().cursor.selectionStart();
        // The marks are not taken to be in page order, so the smallest start is looked for. The
        // text cursor must stand exactly there.
        for (const auto& m : marks) first = std::min(first, m.cursor.selectionStart());
        QCOMPARE(help_->Browser()->textCursor().position(), first);
    }

    void searchNeedsEveryWordAndRanksByHits() {
        help_->show();
        search(QStringLiteral("Potentiometer Voltmeter"));
        const QStringList both = resultPages();
        QVERIFY(!both.isEmpty());
        // Each page found for the two words must also be found for "Voltmeter" alone; a search
        // satisfied by either word would bring in others.
        for (const QString& p : both) {
            const auto hits = help_->Index().Search(QStringLiteral("Voltmeter"));
            QVERIFY2(std::any_of(hits.begin(), hits.end(), [&](const HelpSearchHit& h) { return h.page == p; }),
                     qPrintable(p));
        }
        // Strictly fewer: some page must name the potentiometer without the voltmeter, or the
        // second word would have narrowed nothing.
        QVERIFY(both.size() < help_->Index().Search(QStringLiteral("Potentiometer")).size());
        // The page about a thing ranks first for its name.
        search(QStringLiteral("Voltmeter"));
        // value(0) gives an empty string for an empty list, so a search without hits fails the
        // comparison instead of reading past the end.
        QCOMPARE(resultPages().value(0), QStringLiteral("voltmeter.html"));
        QCOMPARE(help_->CurrentPage(), QStringLiteral("voltmeter.html"));
    }

    void searchWithoutResultSaysSo() {
        help_->ShowContents();
        // The quotation marks typed here are not part of the word: the status line puts its own
        // around it, and there is one pair, not two.
        search(QStringLiteral("„Xylophon“"));
        QCOMPARE(help_->SearchResults()->count(), 0);
        QCOMPARE(help_->StatusText(), QStringLiteral("Keine Seite enthält „Xylophon“."));
        // A search without hits leaves the page that was shown.
        QCOMPARE(help_->CurrentPage(), QStringLiteral("inhalt.html"));
        // A field of blanks has no word to look for, but the status line must still say something.
        search(QStringLiteral("   "));
        QCOMPARE(help_->SearchResults()->count(), 0);
        QVERIFY(!help_->StatusText().isEmpty());
    }

    void marksGoWithTheirPage() {
        help_->show();
        // The search opens its best hit at once, so the page and its marks are there without a
        // click in the list.
        search(QStringLiteral("Gummiband"));
        QCOMPARE(help_->CurrentPage(), QStringLiteral("arbeitsflaeche.html"));
        QVERIFY(!help_->Browser()->extraSelections().isEmpty());
        help_->ShowContext(1021);
        // The marks belong to the page searched, and opening another one must clear them.
        QVERIFY(help_->Browser()->extraSelections().isEmpty());
        help_->Browser()->backward();
        QCOMPARE(help_->CurrentPage(), QStringLiteral("arbeitsflaeche.html"));
        help_->Browser()->forward();
        QCOMPARE(help_->CurrentPage(), QStringLiteral("simulationsparameter.html"));
    }

    void f1OpensThePageOfTheWindowInFront() {
        HelpKeyFilter filter(*help_);
        // Installed on the application, the filter sees the keys sent to every widget, so the
        // windows below need no F1 handling of their own.
        qApp->installEventFilter(&filter);

        QWidget dialog;
        // The property sits on the window while F1 is pressed in a field inside it, so the context
        // must be looked up through the parents.
        dialog.setProperty("helpContext", 1021);
        auto* field = new QLineEdit(&dialog);
        QTest::keyClick(field, Qt::Key_F1);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("simulationsparameter.html"));

        // Has no such property; here it is the class name that leads to the page.
        TSetupDlg setup;
        auto* button = new QPushButton(&setup);
        QTest::keyClick(button, Qt::Key_F1);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("einstellungen.html"));

        TMScope scope;
        QTest::keyClick(&scope, Qt::Key_F1);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("oszilloskop.html"));
        // A page without a number: F1 opened it just above, though the context is 0. Code that
        // goes by the number alone would miss it.
        QCOMPARE(HelpContextOf(&scope), 0);
        QCOMPARE(HelpContextOf(button), 1053);

        // Neither a property nor a known class, so F1 falls back to the contents.
        QWidget unknown;
        QTest::keyClick(&unknown, Qt::Key_F1);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("inhalt.html"));

        // In the help window itself F1 explains how to use the help.
        QTest::keyClick(help_->SearchField(), Qt::Key_F1);
        QCOMPARE(help_->CurrentPage(), QStringLiteral("hilfe_benutzen.html"));

        // Other keys pass through.
        QTest::keyClicks(field, QStringLiteral("12"));
        QCOMPARE(field->text(), QStringLiteral("12"));
        // The filter was made for this test's help window, which cleanup() destroys, so it must
        // not stay installed.
        qApp->removeEventFilter(&filter);
    }

    // The "&Hilfe" menu lives in the main window's menu bar; Alt+H in any
    // other window of the program (the worksheet, the palette, a plot) opens
    // the same commands there, each reached by its letter. Where the window
    // has an Alt+H of its own (a dialog's Hilfe button), that one wins.
    void altHOpensTheHelpCommandsInEveryWindow_data() {
        QTest::addColumn<int>("letter");
        QTest::addColumn<QString>("page");
        // The letters are the ones marked with "&" in the menu. The fourth command, "&Suchen...",
        // is checked below as an entry but not opened.
        QTest::newRow("Inhalt") << int(Qt::Key_I) << QStringLiteral("inhalt.html");
        QTest::newRow("Hilfe benutzen") << int(Qt::Key_H) << QStringLiteral("hilfe_benutzen.html");
        QTest::newRow("Beispiel") << int(Qt::Key_B) << QStringLiteral("beispiel.html");
    }

    void altHOpensTheHelpCommandsInEveryWindow() {
        QFETCH(int, letter);
        QFETCH(QString, page);
        HelpKeyFilter filter(*help_);
        qApp->installEventFilter(&filter);
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_H, Qt::AltModifier);
        // The menu is not a member a test can ask for, so it is taken as the popup now open. The
        // cast gives null for no popup or one of another kind.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) items << a->text();
        // Order and marked letters are both compared, since the letters are what the key press
        // below depends on.
        QCOMPARE(items, QStringList({"&Inhalt", "&Suchen...", "&Hilfe benutzen", "&Beispiel"}));
        QTest::keyClick(menu, Qt::Key(letter));
        // The popup may close a moment after the key, so this waits for it before looking at the
        // page.
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(help_->CurrentPage(), page);
        // The h of Alt+H and the letter chosen in the menu must not end up in the field.
        QVERIFY(field->text().isEmpty());

        // A window's own Alt+H comes first (a button clicks itself a moment later).
        help_->close();
        QDialog dialog;
        // The "&" in the text gives the button Alt+H as its own shortcut, the same key the filter
        // listens for.
        auto* hilfe = new QPushButton(QStringLiteral("&Hilfe"), &dialog);
        int clicked = 0;
        connect(hilfe, &QPushButton::clicked, &dialog, [&] { ++clicked; });
        dialog.show();
        dialog.activateWindow();
        // Shortcuts work in the active window, so the key is not sent before the dialog has become
        // that.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(hilfe, Qt::Key_H, Qt::AltModifier);
        QTRY_COMPARE(clicked, 1);
        // The button took the key, so the menu must not have opened as well.
        QVERIFY(!QApplication::activePopupWidget());
        qApp->removeEventFilter(&filter);
    }

    void helpOfAModalDialogLeavesBothUsable() {
        // The help opened from a modal dialog (its Hilfe button) must neither
        // be blocked by the dialog nor block it: the page is read while the
        // dialog is filled in.
        QDialog dialog;
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        int okClicks = 0;
        connect(ok, &QPushButton::clicked, &dialog, [&] { ++okClicks; });
        dialog.resize(300, 200);
        // Starts as true, so the check after exec() fails if the function below never reached the
        // line that reads it.
        bool helpModal = true;
        QString afterALink;
        // Runs inside dialog.exec(), that is, while the dialog is modal. It has to be set up
        // before exec(), which does not return until the dialog is closed.
        QTimer::singleShot(0, &dialog, [&] {
            help_->ShowContext(1053);
            QVERIFY(QTest::qWaitForWindowExposed(help_.get()));
            helpModal = help_->isModal();
            // Both take the mouse: the dialog's button and the help's search.
            QTest::mouseClick(ok, Qt::LeftButton);
            help_->Tabs()->setCurrentIndex(1);
            help_->SearchField()->setText(QStringLiteral("Abtastzeit"));
            QTest::mouseClick(help_->SearchButton(), Qt::LeftButton);
            // Following a link inside the help keeps both usable.
            help_->ShowPage(QStringLiteral("meldungen.html"));
            // The second click comes after the help has moved to another page. Both must arrive,
            // which makes the count 2.
            QTest::mouseClick(ok, Qt::LeftButton);
            afterALink = help_->CurrentPage();
            // Ends exec(); without it the test would stay in the dialog.
            dialog.reject();
        });
        dialog.exec();
        QVERIFY(!helpModal);
        QCOMPARE(okClicks, 2);
        QVERIFY(help_->SearchResults()->count() > 0);
        QCOMPARE(afterALink, QStringLiteral("meldungen.html"));
        // Closing the dialog must not take the help window with it.
        QVERIFY(help_->isVisible());
        help_->ShowContext(1000);
        // Still not modal when it is used again with no dialog open.
        QVERIFY(!help_->isModal());
        QCOMPARE(help_->CurrentPage(), QStringLiteral("arbeitsflaeche.html"));
    }

    void missingFolderSaysWhereItLooked() {
        // The window can be made and used without its folder. It shows a text of its own with the
        // folder's name, lists nothing, and a search returns 0 hits.
        THelp lost(QStringLiteral("/nonexistent/help"));
        lost.ShowContents();
        QVERIFY(lost.Browser()->toPlainText().contains(QLatin1String("Hilfeseite fehlt")));
        QVERIFY(lost.Browser()->toPlainText().contains(QLatin1String("/nonexistent/help")));
        QVERIFY(lost.StatusText().contains(QLatin1String("inhalt.html")));
        QCOMPARE(lost.ContentsList()->topLevelItemCount(), 0);
        lost.SearchField()->setText(QStringLiteral("Plotter"));
        QCOMPARE(lost.RunSearch(), 0);
    }

    void patternAcceptsBothSpellings_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("ä for ae") << "Flaeche"
                                  << "die Fläche" << true;
        QTest::newRow("ae for ä") << "Fläche"
                                  << "die Flaeche" << true;
        QTest::newRow("Ü for ue") << "ueber"
                                  << "ÜBER" << true;
        QTest::newRow("ß for ss") << "Strasse"
                                  << "Straße" << true;
        QTest::newRow("ss for ß") << "Straße"
                                  << "STRASSE" << true;
        // "oe" may stand for ö, but it must go on matching itself.
        QTest::newRow("oe stays oe") << "Poesie"
                                     << "Poesie" << true;
        QTest::newRow("other letters differ") << "Fläche"
                                              << "Flache" << false;
        // Taken as a regular expression, a+b would match "aab"; not finding it shows that the plus
        // is a plain character.
        QTest::newRow("special characters are literal") << "a+b"
                                                        << "aab" << false;
        QTest::newRow("special characters match themselves") << "[s]"
                                                             << "Zeit [s]" << true;
    }
    void patternAcceptsBothSpellings() {
        QFETCH(QString, word);
        QFETCH(QString, text);
        QFETCH(bool, found);
        // The pattern is tried directly on a text, without index or window, so a failure here
        // points at the spelling rules and not at the pages.
        QCOMPARE(HelpIndex::WordPattern(word).match(text).hasMatch(), found);
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::THelpTest)
#include "help_window_test.moc"
