// The palette: items built on show and freed on hide, tabs showing exactly
// their group, the row layout, and pictures that cannot be loaded.
#include <QDrag>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/editor/mtmimage.h"
#include "app/editor/tcompbar.h"
#include "editor_fixture.h"
#include "support/numbered.h"

namespace tavo {

class TCompBarTest : public QObject {
    Q_OBJECT

private:
    // Must outlive bar_, which writes its placement into these settings when it is destroyed.
    std::unique_ptr<test::EditorFixture> f_;
    std::unique_ptr<TCompBar> bar_;

    // Keeps the order of Items(). A widget counts as visible only when its window is shown too, so
    // the result is empty before show.
    std::vector<MTMImage*> visibleItems() const {
        std::vector<MTMImage*> v;
        for (MTMImage* item : bar_->Items()) {
            if (item->isVisible()) v.push_back(item);
        }
        return v;
    }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void init() {
        f_ = std::make_unique<test::EditorFixture>();
        bar_ = std::make_unique<TCompBar>(f_->library, f_->settings, f_->pictures, f_->ui);
    }

    void cleanup() {
        bar_.reset();
        f_.reset();
    }

    void formAndSettings() {
        QCOMPARE(bar_->windowTitle(), QStringLiteral("Objekte"));
        QCOMPARE(bar_->pos(), QPoint(10, 100));
        // The stored default is 200 x 200; the window opens wide enough for
        // its tabs.
        QCOMPARE(bar_->height(), 200);
        QVERIFY(bar_->width() >= 200);
        QTabBar* tabs = bar_->TabSet1();
        QCOMPARE(tabs->count(), 6);
        const QStringList names = {"Quellen", "Senken", "Arithmetik", "Standard", "I/O", "Teilsysteme"};
        for (int i = 0; i < 6; ++i) QCOMPARE(tabs->tabText(i), names[i]);
        QCOMPARE(tabs->currentIndex(), 0);

        bar_->move(40, 60);
        bar_->resize(300, 250);
        bar_.reset();
        const WindowPlacement p = f_->settings.ReadPaletteWindowPlacement();
        QCOMPARE(p.X, 40L);
        QCOMPARE(p.Y, 60L);
        QCOMPARE(p.W, 300L);
        QCOMPARE(p.H, 250L);
    }

    void itemsLiveWhileShown() {
        QVERIFY(bar_->Items().empty());
        bar_->show();
        const auto& types = f_->library.RefObjectList();
        QCOMPARE(bar_->Items().size(), types.size());
        // Items stand in library order, one per type, so the same index serves both lists.
        for (std::size_t i = 0; i < types.size(); ++i) {
            const MTMImage* item = bar_->Items()[i];
            QCOMPARE(item->Num(), std::int16_t(0));
            QCOMPARE(item->Typ(), types[i]->Number);
            QCOMPARE(item->Group(), types[i]->Group);
            QCOMPARE(item->toolTip().toStdString(), types[i]->Name.str());
            QVERIFY(item->HasPicture());
            QCOMPARE(item->size(), item->Picture().size());
        }
        QVERIFY(f_->ui.messages.empty());
        bar_->hide();
        QVERIFY(bar_->Items().empty());
        // Widgets released with deleteLater remain children until their DeferredDelete event is
        // delivered. The test does not return to the event loop here, so it delivers those events
        // itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(bar_->findChildren<MTMImage*>().isEmpty());
        bar_->show();
        QCOMPARE(bar_->Items().size(), types.size());
    }

    void eachTabShowsItsGroupRowByRow() {
        bar_->resize(255, 278);
        bar_->show();
        for (int tab = 0; tab < 5; ++tab) {
            bar_->TabSet1()->setCurrentIndex(tab);
            std::vector<const MRefObject*> expected;
            for (const auto& t : f_->library.RefObjectList()) {
                if (t->Group == tab) expected.push_back(t.get());
            }
            const auto shown = visibleItems();
            QCOMPARE(shown.size(), expected.size());
            int left = 16, top = 16, rowHeight = 0;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                QCOMPARE(shown[i]->Typ(), expected[i]->Number);
                if (left != 16 && bar_->frameGeometry().width() - 32 < left + shown[i]->width()) {
                    top += rowHeight + 16;
                    rowHeight = 0;
                    left = 16;
                }
                QCOMPARE(shown[i]->pos(), QPoint(left, top));
                left += shown[i]->width() + 16;
                rowHeight = std::max(rowHeight, shown[i]->height());
            }
            QVERIFY2(top > 16, "the default library fills more than one row on every tab");
        }
    }

    // Every tab in sight, none behind scroll arrows: as the palette opens
    // (the stored default width) with every name whole, and made narrower
    // by hand with the longer names shortened; each is a click away and
    // names itself in full as its tooltip.
    void everyTabInSight_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("namesWhole");
        QTest::newRow("as it opens") << 0 << true;
        QTest::newRow("the stored default width") << 200 << false;
        QTest::newRow("narrower still") << 150 << false;
        QTest::newRow("six narrowest tabs") << 149 << false;
    }

    void everyTabInSight() {
        QFETCH(int, width);
        QFETCH(bool, namesWhole);
        if (width > 0) bar_->resize(width, 200);
        bar_->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
        QTabBar* tabs = bar_->TabSet1();
        QCOMPARE(tabs->width(), bar_->width());
        for (QToolButton* b : tabs->findChildren<QToolButton*>()) QVERIFY2(!b->isVisible(), "a scroll arrow");
        const QStringList names = {"Quellen", "Senken", "Arithmetik", "Standard", "I/O", "Teilsysteme"};
        QCOMPARE(tabs->count(), int(names.size()));
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            QVERIFY2(r.left() >= 0 && r.right() < tabs->width(), qPrintable(names[i]));
            QCOMPARE(tabs->tabText(i), names[i]);
            QCOMPARE(tabs->tabToolTip(i), names[i]);
            if (namesWhole)
                QVERIFY2(r.width() >= tabs->fontMetrics().horizontalAdvance(names[i]) + 8, qPrintable(names[i]));
        }
        // The short names stay whole longest.
        if (!namesWhole && width >= 200)
            QVERIFY(tabs->tabRect(4).width() >= tabs->fontMetrics().horizontalAdvance(QStringLiteral("I/O")) + 8);
        for (int i : {5, 4, 2, 0, 3, 1}) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            QCOMPARE(tabs->currentIndex(), i);
        }
    }

    // A row is as wide as the window's outer width allows, frame included.
    void rowsFollowTheOuterWidth() {
        bar_->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
        const int frame = bar_->frameGeometry().width() - bar_->width();
        if (frame <= 0) QSKIP("this platform draws no window frame");
        const auto shown = visibleItems();
        QVERIFY(shown.size() >= 3);
        // Outer width minus 32 exactly reaches the right edge of the third item.
        const int thirdLeft = 16 + shown[0]->width() + 16 + shown[1]->width() + 16;
        bar_->resize(thirdLeft + shown[2]->width() + 32 - frame, 300);
        QCOMPARE(shown[2]->pos(), QPoint(thirdLeft, 16));
        bar_->resize(bar_->width() - 1, 300);
        QCOMPARE(shown[2]->pos().x(), 16);
    }

    void narrowWindowKeepsOneItemPerRow() {
        bar_->show();
        // The limit is 40 - 32 = 8, less than the left margin, so each item after the first wraps.
        // Resizing after show also checks that a shown palette is laid out again.
        bar_->resize(40, 400);
        const auto shown = visibleItems();
        QVERIFY(shown.size() > 2);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i]->x(), 16);
            if (i > 0) QCOMPARE(shown[i]->y(), shown[i - 1]->y() + shown[i - 1]->height() + 16);
        }
    }

    // Group 5, the subsystem types, shows on the tab "Teilsysteme" and is
    // laid out like the others; a group outside the tabs is never placed nor
    // visible.
    void groupsWithoutTab() {
        Library lib;
        for (int g : {5, 9, -1, 0}) {
            MRefObject* t = lib.NewRefObject();
            t->Group = static_cast<std::int16_t>(g);
            t->Name = tavo::test::numbered("T", g);
            t->BitmapFile = "KONST.BMP";
        }
        TCompBar bar(lib, f_->settings, f_->pictures, f_->ui);
        bar.show();
        for (int tab = 0; tab < 6; ++tab) {
            bar.TabSet1()->setCurrentIndex(tab);
            for (MTMImage* item : bar.Items()) QCOMPARE(item->isVisible(), item->Group() == tab);
        }
        QCOMPARE(bar.Items()[0]->pos(), QPoint(16, 16));  // group 5
        QCOMPARE(bar.Items()[1]->pos(), QPoint(0, 0));    // group 9: not laid out
        QCOMPARE(bar.Items()[3]->pos(), QPoint(16, 16));  // group 0
    }

    // A left press starts the drag at once, without a movement threshold,
    // carrying the item's type; other buttons start nothing.
    void leftPressStartsADrag() {
        bar_->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
        MTMImage* item = bar_->Items()[2];
        QTest::mousePress(item, Qt::RightButton, {}, QPoint(3, 3));
        QVERIFY(!item->findChild<QDrag*>());
        QByteArray carried;
        QPoint hotSpot(-1, -1);
        QTimer::singleShot(0, [&] {
            if (auto* drag = item->findChild<QDrag*>()) {
                carried = drag->mimeData()->data(kBlockTypeMime);
                hotSpot = drag->hotSpot();
            }
            QTest::mouseRelease(bar_->windowHandle(), Qt::LeftButton, {}, item->mapTo(bar_.get(), QPoint(3, 3)));
        });
        QTest::mousePress(bar_->windowHandle(), Qt::LeftButton, {}, item->mapTo(bar_.get(), QPoint(3, 3)));
        QCOMPARE(carried, QByteArray::number(item->Typ()));
        // The block lands with its top-left corner at the pointer, so the
        // picture carried along hangs there too, wherever it was grabbed.
        QCOMPARE(hotSpot, QPoint(0, 0));
    }

    // A new picture control shows nothing in particular; its title is a
    // name of at most 255 characters, as every name of the model.
    void pictureControlFieldsAndTitle() {
        MTMImage image;
        QCOMPARE(image.Num(), std::int16_t(0));
        QCOMPARE(image.Group(), std::int16_t(0));
        QVERIFY(!image.FocusRect());
        const std::string longName = std::string(250, 'x') + "\u00e4\u00f6\u00fc\u00df\u00c4\u00d6\u00dc";
        image.SetTitle(longName);
        QCOMPARE(image.Title(), longName.substr(0, 250 + 5 * 2));
        QCOMPARE(image.toolTip().toStdString(), image.Title());
    }

    // The focus frame is drawn over the picture and taken away again.
    void focusFrameComesAndGoes() {
        bar_->show();
        MTMImage* item = bar_->Items()[0];
        const QImage plain = item->grab().toImage();
        item->SetFocusRect(true);
        QVERIFY(item->FocusRect());
        const QImage framed = item->grab().toImage();
        QVERIFY(framed != plain);
        QCOMPARE(framed.pixel(4, 4), plain.pixel(4, 4));  // inside the frame
        item->SetFocusRect(false);
        QCOMPARE(item->grab().toImage(), plain);
    }

    void missingPicturesNamedInOneMessage() {
        Library lib;
        // Three types lack their picture but name two files between them; the repeated name must
        // not bring a second message.
        for (const char* file : {"KONST.BMP", "FEHLT1.BMP", "FEHLT2.BMP", "FEHLT1.BMP"}) {
            MRefObject* t = lib.NewRefObject();
            t->Name = std::string("Typ ") + file;
            t->BitmapFile = file;
        }
        TCompBar bar(lib, f_->settings, f_->pictures, f_->ui);
        bar.show();
        // The fixture's own palette shares this Ui but is not shown here, so the message comes
        // from the second one.
        QCOMPARE(f_->ui.messages.size(), std::size_t(1));
        const std::string& text = f_->ui.messages[0].text;
        QVERIFY(text.find("FEHLT1.BMP") != std::string::npos);
        QVERIFY(text.find("FEHLT2.BMP") != std::string::npos);
        QVERIFY(text.find("KONST.BMP") == std::string::npos);
        QVERIFY(bar.Items()[0]->HasPicture());
        // Items 1 and 3 name the same missing file, and each still gets its own box.
        for (int i : {1, 2, 3}) {
            MTMImage* item = bar.Items()[i];
            QVERIFY(!item->HasPicture());
            QVERIFY(item->width() >= 48);
            // The box is framed and white inside.
            const QImage shot = item->grab().toImage();
            QCOMPARE(QColor(shot.pixel(0, 0)), QColor(Qt::black));
            QCOMPARE(QColor(shot.pixel(1, item->height() / 2)), QColor(Qt::white));
        }
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::TCompBarTest)
#include "tcompbar_test.moc"
