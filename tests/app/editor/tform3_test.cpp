// The worksheet window driven with the mouse: a palette drop, a wire with a
// corner, a move, the popup menu, the parameter dialog, zoom, copy and paste
// between two worksheets, and what the window draws.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDrag>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/editor/editor_cursors.h"
#include "app/editor/mtmimage.h"
#include "app/editor/tcompbar.h"
#include "app/editor/tform3.h"
#include "app/editor/tparameter.h"
#include "app/editor/window_placement.h"
#include "core/shell/menu_texts.h"
#include "editor_fixture.h"

namespace tavo {

namespace {

// Types of the default library the tests place.
constexpr int kKonstante = 1;
constexpr int kPT1 = 42;

// The number must exist in the library, since the pointer found is dereferenced without a check.
const MRefObject& typeOf(const Library& lib, int number) { return *lib.FindRefObject(number); }

}  // namespace

class TForm3Test : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last: the window and the dialog are built over its members,
    // and the window still writes its placement into the settings when it goes.
    std::unique_ptr<test::EditorFixture> f_;
    std::unique_ptr<TForm3> form_;
    std::unique_ptr<TParameter> dialog_;

    // Changes the diagram behind the window's back. The tests call it before showing the window,
    // because the controls are built on show. The coordinates must fit into 16 bits.
    MObject* place(int type, int x, int y) {
        return PlaceBlock(f_->diagram, typeOf(f_->library, type), static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y));
    }

    // A failing QVERIFY leaves just this helper; the failure is recorded, and the calling test
    // goes on.
    void showForm(TForm3& form) {
        form.resize(640, 480);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

    // Looked up afresh by block number on each call, since hide, show and undo may replace the
    // controls.
    MTMImage* control(const MObject* b) const { return form_->BlockControl(b->Number); }

    // A click at worksheet point p (100 %, unscrolled) on whatever lies there.
    void clickAt(TForm3& form, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        // At 25 % the point (210, 115) becomes (52, 28), the fractions being cut off; at 400 % it
        // becomes (840, 460).
        QWidget* surface = form.Surface();
        const double z = form.ZoomPercent() / 100.0;
        const QPoint s(static_cast<int>(p.x() * z), static_cast<int>(p.y() * z));
        // childAt passes over hidden children, so the hidden control of a block being moved does
        // not catch the click. The event goes straight to the widget found, which lets points
        // outside the visible part work too.
        QWidget* target = surface->childAt(s);
        if (auto* block = qobject_cast<MTMImage*>(target)) {
            QTest::mouseClick(block, button, {}, block->mapFrom(surface, s));
        } else {
            QTest::mouseClick(surface, button, {}, s);
        }
    }

    // A palette item of `type` dropped at surface point `at`, as the drag
    // and drop machinery delivers it.
    void dropType(int type, QPoint at) {
        // Both events are handled before sendEvent returns, so the data may live on the stack. The
        // enter event comes first, as in a real drag.
        QMimeData data;
        data.setData(QLatin1String(kBlockTypeMime), QByteArray::number(type));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(form_->Surface(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(form_->Surface(), &dropped);
    }

    // Scales like clickAt but sends the movement to the surface even where a block lies.
    void moveTo(TForm3& form, QPoint p) {
        const double z = form.ZoomPercent() / 100.0;
        QTest::mouseMove(form.Surface(), QPoint(static_cast<int>(p.x() * z), static_cast<int>(p.y() * z)));
    }

    // Ports count from 1, as in a wire's FromPort and ToPort, while the arrays count from 0: port
    // 1 reads Outputs[0]. The result is in worksheet coordinates.
    static QPoint outputOf(const MObject* b, int port) {
        return {b->X + b->Outputs[port - 1].DX, b->Y + b->Outputs[port - 1].DY};
    }
    static QPoint inputOf(const MObject* b, int port) {
        return {b->X + b->Inputs[port - 1].DX, b->Y + b->Inputs[port - 1].DY};
    }

    // A straight wire from the first output of `from` to the first input of `to`.
    MLogCon* wire(const MObject* from, const MObject* to) {
        // Wires name their blocks by number, not by pointer. The single segment may be slanted
        // when the two ports differ in height; the editor's own wires are made of horizontal and
        // vertical ones.
        MLogCon* w = f_->diagram.NewConnection();
        w->FromObject = from->Number;
        w->FromPort = 1;
        w->ToObject = to->Number;
        w->ToPort = 1;
        const QPoint a = outputOf(from, 1), b = inputOf(to, 1);
        w->AddSegment({static_cast<std::int16_t>(a.x()), static_cast<std::int16_t>(a.y()),
                       static_cast<std::int16_t>(b.x()), static_cast<std::int16_t>(b.y())});
        return w;
    }

    void closePopup() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        // formAndSettings destroys the window itself, so cleanup may come here with form_ null. A
        // menu left open would take the mouse and keys of the following steps.
        if (form_) form_->LineMenu()->hide();
    }

    // Draws a wire `path` with the window's drawing steps into a white image.
    QImage drawn(const std::vector<MGraCon>& path) {
        // With the diagram emptied, this wire is all that gets painted, and each untouched pixel
        // stays white. The window need not be shown for this.
        f_->diagram.ClearDiagram();
        MLogCon* w = f_->diagram.NewConnection();
        w->Segments = path;
        QImage img(120, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        form_->DrawWires(p);
        return img;
    }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void init() {
        // The fixture comes first, as the window and the dialog are built over it. The dialog must
        // exist before the window is given it as its block editor.
        f_ = std::make_unique<test::EditorFixture>();
        form_ = std::make_unique<TForm3>(f_->diagram, f_->library, f_->settings, f_->ui, f_->pictures);
        dialog_ = std::make_unique<TParameter>(f_->ui);
        form_->SetBlockEditor(dialog_.get());
    }

    void cleanup() {
        // Popups are closed while the window still exists, because the menu belongs to it. The
        // fixture goes last.
        closePopup();
        dialog_.reset();
        form_.reset();
        f_.reset();
    }

    void formAndSettings() {
        QCOMPARE(form_->pos(), QPoint(100, 100));
        QCOMPARE(form_->size(), QSize(200, 200));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Arbeitsoberfläche - "));
        QCOMPARE(form_->GridSize(), std::int16_t(8));
        QVERIFY(!form_->Modified());
        QCOMPARE(form_->form3Menu()->title(), QStringLiteral("&Arbeitsfläche"));
        QStringList items;
        for (QAction* a : form_->form3Menu()->actions()) items << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(items.mid(0, 10), QStringList({"&Verbinden", "&Trennen", "-", "&Platz schaffen", "-", "&Rückgängig",
                                                "&Wiederherstellen", "-", "&Kopieren", "&Ausschneiden"}));
        QCOMPARE(items[10], QStringLiteral("&Einfügen"));
        QStringList popup;
        for (QAction* a : form_->LineMenu()->actions()) popup << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(popup, QStringList({"Verbinden", "Trennen", "-", "Verschieben", "Löschen", "Parametrisieren", "-",
                                     "Teilsystem bilden", "Teilsystem auflösen", "Öffnen", "Teilsystem speichern..."}));
        QCOMPARE(form_->UndoAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QVERIFY(form_->RedoAction()->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));

        f_->settings.SetLastFile("/daten/PID.SIM");
        form_->UpdateCaption();
        QCOMPARE(form_->windowTitle(), QStringLiteral("Arbeitsoberfläche - /daten/PID.SIM"));

        form_->move(30, 40);
        form_->resize(500, 300);
        form_.reset();
        const WindowPlacement p = f_->settings.ReadWorksheetPlacement();
        QCOMPARE(QRect(p.X, p.Y, p.W, p.H), QRect(30, 40, 500, 300));
    }

    // A hand-edited settings file may place the windows anywhere; they open
    // where the person can see and reach them.
    void placementFromABadSettingsFileIsOnScreen_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("far off to the left and up") << -100000 << -5000 << 300 << 200;
        QTest::newRow("beyond the right and bottom edge") << 40000 << 30000 << 300 << 200;
        QTest::newRow("larger than any screen") << 0 << 0 << 100000 << 70000;
        QTest::newRow("no size") << 50 << 50 << 0 << -20;
    }

    void placementFromABadSettingsFileIsOnScreen() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, w);
        QFETCH(int, h);
        // The window from init has to go first: on its destruction it writes its own placement,
        // which would replace the one planted below.
        form_.reset();
        // The values go in by position, height third and width fourth, while the rows name the
        // width first.
        f_->settings.WriteWorksheetPlacement({x, y, h, w});
        form_ = std::make_unique<TForm3>(f_->diagram, f_->library, f_->settings, f_->ui, f_->pictures);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        const QRect screen = form_->screen()->availableGeometry();
        const QRect shown = form_->geometry();
        QVERIFY2(
            screen.contains(shown),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
        // Matters for the row without a size: 0 by -20 must open as a window that can still be
        // seen and taken hold of.
        QVERIFY(shown.width() >= 100 && shown.height() >= 60);
        // What the window writes back it reads the same way next time.
        const QRect placed(form_->pos(), form_->size());
        // The saved position is pos(), which includes the window frame, not geometry(), which
        // leaves it out.
        form_.reset();
        const WindowPlacement p = f_->settings.ReadWorksheetPlacement();
        QCOMPARE(QRect(p.X, p.Y, p.W, p.H), placed);
        // A placement that has been corrected once must pass through the correction unchanged, or
        // the window would wander from one start to the next.
        QCOMPARE(ReachablePlacement(p), placed);
    }

    // The palette, wider than its stored default, must not hide the worksheet
    // of a first start; a worksheet partly in sight keeps its place.
    void aWorksheetHiddenByThePaletteOpensBesideIt_data() {
        QTest::addColumn<QRect>("worksheet");
        QTest::addColumn<QRect>("palette");
        QTest::addColumn<QPoint>("opensAt");
        QTest::newRow("first start: hidden entirely")
            << QRect(100, 100, 200, 200) << QRect(10, 100, 322, 200) << QPoint(350, 100);
        QTest::newRow("partly in sight") << QRect(300, 100, 200, 200) << QRect(10, 100, 322, 200) << QPoint(300, 100);
        QTest::newRow("apart") << QRect(500, 400, 300, 300) << QRect(10, 100, 200, 200) << QPoint(500, 400);
        QTest::newRow("no room beside it on the screen")
            << QRect(100, 100, 200, 200) << QRect(0, 0, 100000, 70000) << QPoint(100, 100);
    }

    void aWorksheetHiddenByThePaletteOpensBesideIt() {
        QFETCH(QRect, worksheet);
        QFETCH(QRect, palette);
        QFETCH(QPoint, opensAt);
        QCOMPARE(OutFromUnder(worksheet, palette), opensAt);
    }

    void cursorsHaveTheirHotSpots() {
        const struct {
            ToolCursor c;
            QPoint hot;
        } rows[] = {{ToolCursor::KOLBEN, {7, 25}},  {ToolCursor::KOLBENA, {7, 25}},  {ToolCursor::KOLBENE, {7, 25}},
                    {ToolCursor::MESSER, {24, 26}}, {ToolCursor::MESSERA, {24, 27}}, {ToolCursor::MESSERE, {24, 27}},
                    {ToolCursor::SCHERE, {18, 14}}};
        for (const auto& row : rows) {
            const QCursor& c = LoadToolCursor(row.c);
            QCOMPARE(c.hotSpot(), row.hot);
            // The hot spots listed, up to (24, 27), all lie within this square.
            QCOMPARE(c.bitmap().size(), QSize(32, 32));
            // The hot spot lies on the drawn tool, not on a transparent pixel.
            QCOMPARE(c.mask().toImage().pixelIndex(row.hot) != 0, true);
        }
    }

    // The pointer shows the mode: KOLBENA, KOLBENE while wiring, MESSERA,
    // MESSERE while disconnecting, the sizing arrow while moving.
    void cursorFollowsTheMode() {
        const MObject* a = place(kKonstante, 40, 40);
        place(kPT1, 200, 40);
        showForm(*form_);
        // The tool cursors are all bitmap cursors, so shape() cannot tell them apart; the image
        // and the hot spot are compared instead.
        auto shows = [this](ToolCursor c) {
            return form_->Surface()->cursor().bitmap().toImage() == LoadToolCursor(c).bitmap().toImage() &&
                   form_->Surface()->cursor().hotSpot() == LoadToolCursor(c).hotSpot();
        };
        form_->VerbindenAction()->trigger();
        QVERIFY(shows(ToolCursor::KOLBENA));
        // One pixel left of the output, back towards the block the wire starts from.
        clickAt(*form_, outputOf(a, 1) - QPoint(1, 0));
        QVERIFY(shows(ToolCursor::KOLBENE));
        QTest::keyClick(form_.get(), Qt::Key_Escape);
        QCOMPARE(form_->Surface()->cursor().shape(), Qt::ArrowCursor);

        form_->TrennenAction()->trigger();
        QVERIFY(shows(ToolCursor::MESSERA));
        // On the first block, whose corner is at (40, 40): disconnecting has picked a block and
        // goes on.
        clickAt(*form_, QPoint(50, 50));
        QVERIFY(shows(ToolCursor::MESSERE));
        // A click on the empty worksheet ends disconnecting.
        clickAt(*form_, QPoint(300, 300));
        QCOMPARE(form_->Surface()->cursor().shape(), Qt::ArrowCursor);

        clickAt(*form_, QPoint(50, 50), Qt::RightButton);
        QCOMPARE(form_->Surface()->cursor().shape(), Qt::SizeAllCursor);
    }

    void showAndHideRebuildTheControls() {
        place(kKonstante, 40, 40);
        place(kPT1, 160, 40);
        // Blocks are numbered from 1 in the order they are placed, so 2 is the PT1 block. Its new
        // name must be the one the tool tip shows.
        f_->diagram.FindObject(2)->Name = "Strecke";
        // The second round checks that showing again builds the same controls, with none left over
        // from the first.
        for (int round = 0; round < 2; ++round) {
            showForm(*form_);
            QCOMPARE(form_->BlockControls().size(), std::size_t(2));
            for (const auto& b : f_->diagram.ObjectList()) {
                MTMImage* c = control(b.get());
                QVERIFY(c);
                QCOMPARE(c->pos(), QPoint(b->X, b->Y));
                QCOMPARE(c->Typ(), b->RefNumber);
                QCOMPARE(c->toolTip().toStdString(), b->Name.str());
                QCOMPARE(c->size(), c->Picture().size());
            }
            form_->hide();
            QVERIFY(form_->BlockControls().empty());
        }
        // Hiding frees the controls and leaves the blocks in the diagram.
        QCOMPARE(f_->diagram.ObjectCount(), 2);
        // The surface reaches 50 pixels past the right-most and bottom-most block.
        const MObject* pt1 = f_->diagram.FindObject(2);
        const QSize pic =
            f_->pictures.Picture(QString::fromStdString(typeOf(f_->library, kPT1).BitmapFile.str())).size();
        // PT1 at x 160 is the right-most block. Both blocks stand at y 40, so the height comes out
        // right as long as the PT1 picture is at least as tall as the other.
        QCOMPARE(form_->ScrollRange(), QSize(pt1->X + pic.width() + 50, pt1->Y + pic.height() + 50));
    }

    void blockOfAMissingTypeIsKeptAsABox() {
        MObject* b = place(kKonstante, 40, 40);
        // Set after placing, because place needs a type the library has.
        b->RefNumber = 999;
        b->Name = "Verloren";
        showForm(*form_);
        MTMImage* c = control(b);
        QVERIFY(c);
        QVERIFY(!c->HasPicture());
        QCOMPARE(f_->ui.messages.size(), std::size_t(1));
        QVERIFY(f_->ui.messages[0].text.find("Verloren (Typ 999)") != std::string::npos);
        // Showing must not put another type in place of the unknown one, or saving the diagram
        // would lose it.
        QCOMPARE(f_->diagram.FindObject(b->Number)->RefNumber, std::int16_t(999));
    }

    void paletteDragOntoTheWorksheet() {
        showForm(*form_);
        TCompBar bar(f_->library, f_->settings, f_->pictures, f_->ui);
        // To the right of the worksheet, so that neither window covers the other.
        bar.move(form_->x() + form_->width() + 40, form_->y());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        MTMImage* item = bar.Items()[0];
        QVERIFY(item->isVisible());
        QWidget* surface = form_->Surface();
        // Off the grid of 8 in both directions, so a drop that was not snapped would be noticed.
        const QPoint dropAt(101, 58);
        // The platform's drag loop cannot be driven offscreen: what the
        // palette's drag carries is handed to the worksheet as the platform
        // hands it, enter, move, drop.
        std::unique_ptr<QMimeData> data(TCompBar::DragData(*item));
        // The worksheet has to accept the enter and the move as well, since a platform delivers
        // the drop only where the drag was accepted.
        QDragEnterEvent enter(dropAt, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(surface, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent over(dropAt, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(surface, &over);
        QVERIFY(over.isAccepted());
        QDropEvent dropped(QPointF(dropAt), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(surface, &dropped);
        // Waits with the event loop running, so the block need not be there the moment the drop
        // event returns.
        QTRY_COMPARE(f_->diagram.ObjectCount(), 1);
        const MObject* b = f_->diagram.ObjectList()[0].get();
        QCOMPARE(b->RefNumber, item->Typ());
        // Snapped to the grid of 8, the pointer's offset into the item kept
        // out of it: the block's corner is where the pointer let go.
        QCOMPARE(QPoint(b->X, b->Y), form_->SnapToGrid(dropAt));
        QVERIFY(form_->Modified());
        QVERIFY(control(b));
        QCOMPARE(control(b)->pos(), QPoint(b->X, b->Y));
    }

    // Another library opened while the worksheet is shown: a block placed
    // afterwards takes its picture from the new library's folder.
    void pictureFromThePresentLibraryFolder() {
        place(kPT1, 40, 40);
        showForm(*form_);
        const MRefObject& pt1 = typeOf(f_->library, kPT1);
        test::TempDir other;
        // Stored under the same file name as the PT1 picture of the default library, so that the
        // folder alone decides which one is loaded. Size and colour tell the two apart.
        QImage red(20, 12, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(QString::fromStdString(other.file(pt1.BitmapFile.str())), "BMP"));
        // Sets the path alone; the test writes no library of this name, as just its folder matters
        // for the picture.
        f_->settings.SetObjectDatabase(other.file("ANDERE.OBD"));
        dropType(kPT1, QPoint(200, 200));
        QCOMPARE(f_->diagram.ObjectCount(), 2);
        const MTMImage* placed = control(f_->diagram.ObjectList()[1].get());
        QVERIFY(placed);
        QCOMPARE(placed->size(), QSize(20, 12));
        QCOMPARE(QColor(placed->Picture().toImage().pixel(3, 3)), QColor(Qt::red));
    }

    // Client positions plus the scroll positions: the drop snaps the client
    // point and adds the scroll; a move snaps the worksheet point.
    void scrolledWorksheet() {
        // Far enough out that a window of 300 x 200 gets scroll bars with room to move.
        place(kPT1, 900, 700);
        form_->resize(300, 200);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // A scroll position off the grid separates the two rules. The dropped block lands at 24 +
        // 101 = 125, client 20 being snapped to 24; snapping the surface point 121 would give 120.
        form_->horizontalScrollBar()->setValue(101);
        form_->verticalScrollBar()->setValue(50);
        QWidget* surface = form_->Surface();
        const QPoint client(20, 20);
        const QPoint onSurface = client + QPoint(101, 50);
        dropType(kKonstante, onSurface);
        QCOMPARE(f_->diagram.ObjectCount(), 2);
        const MObject* b = f_->diagram.ObjectList()[1].get();
        QCOMPARE(QPoint(b->X, b->Y), QPoint(24 + 101, 24 + 50));
        QCOMPARE(control(b)->pos(), QPoint(b->X, b->Y));

        QTest::mouseClick(control(b), Qt::RightButton, {}, QPoint(3, 3));
        QCOMPARE(form_->Core().EditMode(), EditState::esMove);
        QTest::mouseMove(surface, QPoint(150, 90));
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(150, 90));
        // The move snaps the worksheet point itself: 150 goes to 152 and 90 to 88, with no scroll
        // position added.
        QCOMPARE(QPoint(b->X, b->Y), QPoint(152, 88));
    }

    // The surface stands where the scroll bars say, however the scrollable
    // area grows or shrinks: after showing, a drop that widens it, and zoom.
    void scrollBarsMatchTheSurface() {
        place(kPT1, 500, 300);
        form_->resize(300, 200);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QScrollBar* h = form_->horizontalScrollBar();
        QScrollBar* v = form_->verticalScrollBar();
        auto consistent = [&] {
            QApplication::processEvents();
            return form_->Surface()->pos() == QPoint(-h->value(), -v->value());
        };
        QVERIFY(consistent());
        QCOMPARE(h->value(), 0);
        QCOMPARE(v->value(), 0);
        dropType(kKonstante, QPoint(120, 120));
        QCOMPARE(f_->diagram.ObjectCount(), 2);
        QVERIFY(consistent());
        QCOMPARE(h->value(), 0);
        // Zooming by menu or key keeps the point at the view's centre.
        const QPoint centre = form_->viewport()->rect().center();
        const WPoint middle = form_->Core().View().ToWorksheet(centre.x(), centre.y());
        form_->SetZoomPercent(200);
        QVERIFY(consistent());
        const WPoint after = form_->Core().View().ToView(middle);
        QVERIFY2(std::abs(after.x - centre.x()) <= 1 && std::abs(after.y - centre.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(after.x).arg(after.y)));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Arbeitsoberfläche -  (200 %)"));
        h->setValue(h->maximum());
        QVERIFY(consistent());
        form_->SetZoomPercent(100);
        QVERIFY(consistent());
    }

    // A hand-edited file: a block off the worksheet, one on top of another,
    // a wire to a port its block does not have, a segment of no length. It
    // shows what can be shown and changes nothing until the user edits.
    void damagedDiagramShows() {
        MObject* far = place(kPT1, 40, 40);
        // The ends of the 16-bit range, set directly because a normal placement would not give
        // them.
        far->X = -32768;
        far->Y = 32767;
        place(kPT1, 100, 100);
        place(kPT1, 104, 104);
        MLogCon* w = f_->diagram.NewConnection();
        // Block 2 exists but has no port 7, and there is no block 99 at all.
        w->FromObject = 2;
        w->FromPort = 7;
        w->ToObject = 99;
        w->ToPort = 3;
        w->AddSegment({120, 120, 120, 120});
        w->AddSegment({120, 120, -32768, 32767});
        showForm(*form_);
        QCOMPARE(form_->BlockControls().size(), std::size_t(3));
        QVERIFY(!form_->grab().isNull());
        // At 400 % the far block lies at -131072 and 131068, beyond what 16 bits hold, so the
        // window has to scale in a wider type.
        form_->SetZoomPercent(400);
        form_->verticalScrollBar()->setValue(form_->verticalScrollBar()->maximum());
        QVERIFY(!form_->grab().isNull());
        QCOMPARE(far->X, std::int16_t(-32768));
        // The segment of no length is kept too: drawing must not tidy the wire up.
        QCOMPARE(w->Segments.size(), std::size_t(2));
        QVERIFY(!form_->Modified());
    }

    void foreignDropIsRefused() {
        showForm(*form_);
        QMimeData foreign;
        // The text reads like the number of a type, but it comes as plain text and not in the
        // palette's own format.
        foreign.setText(QStringLiteral("1"));
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &foreign, Qt::LeftButton, {});
        QCoreApplication::sendEvent(form_->Surface(), &enter);
        QVERIFY(!enter.isAccepted());
        // Sent although the enter event was refused, so the drop handler has to check the format
        // for itself.
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &foreign, Qt::LeftButton, {});
        QCoreApplication::sendEvent(form_->Surface(), &dropped);
        QCOMPARE(f_->diagram.ObjectCount(), 0);
        QVERIFY(!form_->Modified());
    }

    void wireWithACorner() {
        const MObject* src = place(kKonstante, 40, 40);
        const MObject* dst = place(kPT1, 200, 120);
        showForm(*form_);
        form_->VerbindenAction()->trigger();
        QCOMPARE(form_->Surface()->cursor().hotSpot(), QPoint(7, 25));
        // Two pixels back from the output. The wire must nevertheless start exactly at the port,
        // as checked further down.
        clickAt(*form_, outputOf(src, 1) - QPoint(2, 0));
        QCOMPARE(form_->Core().EditMode(), EditState::esWireEnd);
        // The rubber band follows the pointer over the empty worksheet.
        moveTo(*form_, QPoint(150, 60));
        QVERIFY(form_->Core().RubberShown());
        clickAt(*form_, QPoint(150, 61));  // a corner, horizontal from the output
        // The unfinished wire shows its corner square but no arrowhead yet.
        const QImage unfinished = form_->Surface()->grab().toImage();
        const int wireY = outputOf(src, 1).y();
        QCOMPARE(QColor(unfinished.pixel(151, wireY)), QColor(0, 0, 255));
        QCOMPARE(QColor(unfinished.pixel(152, wireY + 3)), QColor(Qt::white));
        // Three pixels inside the target block; the end of the wire is drawn to the port itself.
        clickAt(*form_, inputOf(dst, 1) + QPoint(3, 0));
        QCOMPARE(form_->Core().EditMode(), EditState::esIdle);
        QCOMPARE(f_->diagram.ConnectionList().size(), std::size_t(1));
        const MLogCon& w = *f_->diagram.ConnectionList()[0];
        QCOMPARE(w.FromObject, src->Number);
        QCOMPARE(w.ToObject, dst->Number);
        // The two ports differ in height, so one straight segment cannot join them.
        QVERIFY(w.Segments.size() >= 2);
        QCOMPARE(QPoint(w.Segments.front().X1, w.Segments.front().Y1), outputOf(src, 1));
        QCOMPARE(QPoint(w.Segments.back().X2, w.Segments.back().Y2), inputOf(dst, 1));
        for (const MGraCon& s : w.Segments) QVERIFY(s.isHorizontal() || s.isVertical());
        // The corner at x 152 (150 snapped) makes the wire turn there.
        bool turnsAtCorner = false;
        // Looks for a segment that ends at the corner's x while still at the height of the output.
        // The 61 clicked has no influence on that height.
        for (const MGraCon& s : w.Segments) turnsAtCorner |= s.X2 == 152 && s.Y2 == outputOf(src, 1).y();
        QVERIFY(turnsAtCorner);
        QVERIFY(form_->UndoAction()->isEnabled());
    }

    // What the window shows on the screen, after the partial repaints it
    // made (a grab of the widget would paint everything afresh).
    QImage onScreen(QWidget* w) {
        // Gives the partial repaints already requested time to reach the screen before it is read.
        QTest::qWait(20);
        QApplication::processEvents();
        // The whole window is taken and the widget's part cut out, so that a pixel of the result
        // has the same coordinates as in the widget.
        const QImage window = w->screen()->grabWindow(w->window()->winId()).toImage();
        return window.copy(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()));
    }

    // The rubber band and the move frame are drawn over the block pictures
    // they cross, in the partial repaints that follow the pointer.
    void feedbackAboveTheBlocks() {
        const MObject* src = place(kKonstante, 40, 40);
        const int y = outputOf(src, 1).y();
        // Placed 12 pixels above the height of the output, so a level band from there runs through
        // the picture's row 12.
        const MObject* crossed = place(kPT1, 160, y - 12);
        const MObject* other = place(kPT1, 40, 200);
        showForm(*form_);
        QTest::qWait(50);
        // Taken before any feedback is drawn, as the reference for both comparisons below.
        const QImage picture = control(crossed)->grab().toImage();
        // A column of the picture where the band's row is not black of itself.
        const int row = y - crossed->Y;
        // Stays -1 if the row is black throughout, and the check below then fails. Two pixels at
        // either side are left out to keep clear of the picture's edge.
        int column = -1;
        for (int x = 2; x < picture.width() - 2 && column < 0; ++x) {
            if (QColor(picture.pixel(x, row)) != QColor(Qt::black)) column = x;
        }
        QVERIFY(column >= 0);
        form_->VerbindenAction()->trigger();
        clickAt(*form_, outputOf(src, 1) - QPoint(2, 0));
        // Beyond the crossed block and level with the output, so the band passes right through the
        // picture.
        moveTo(*form_, QPoint(400, y));
        QVERIFY(form_->Core().RubberShown());
        QImage shot = onScreen(form_->Surface());
        QCOMPARE(QColor(shot.pixel(crossed->X + column, y)), QColor(Qt::black));
        // Six rows below the band the picture must be unchanged: the band is laid over the block
        // and does not wipe it out.
        QCOMPARE(shot.pixel(crossed->X + column, y + 6), picture.pixel(column, row + 6));
        QTest::keyClick(form_.get(), Qt::Key_Escape);

        // The frame of a block moved onto another one.
        clickAt(*form_, QPoint(other->X + 5, other->Y + 5), Qt::RightButton);
        QCOMPARE(form_->Core().EditMode(), EditState::esMove);
        // The pointer stays on the empty worksheet left of the crossed block
        // (over a block the frame stands still); the frame overlaps it.
        moveTo(*form_, QPoint(crossed->X - 24, crossed->Y - 100));
        moveTo(*form_, QPoint(crossed->X - 24, crossed->Y + 8));
        shot = onScreen(form_->Surface());
        const WRect& r = form_->Core().MoveRect();
        // Makes sure the frame's top edge really runs through the crossed block; otherwise the
        // comparison below would look at the wrong place.
        QVERIFY(control(crossed)->geometry().contains(QPoint(crossed->X + 4, r.top)));
        // The dotted top edge of the frame runs through the picture.
        int changed = 0;
        // The edge is dotted, so some of these eight pixels may keep the picture's colour. One
        // changed pixel is enough.
        for (int dx = 4; dx < 12; ++dx) {
            const QPoint p(crossed->X + dx, r.top);
            if (shot.pixel(p) != picture.pixel(p - control(crossed)->pos())) ++changed;
        }
        QVERIFY(changed > 0);
    }

    void moveWithTheRightButton() {
        const MObject* src = place(kKonstante, 40, 40);
        const MObject* dst = place(kPT1, 200, 40);
        MLogCon* w = wire(src, dst);
        showForm(*form_);
        clickAt(*form_, QPoint(210, 50), Qt::RightButton);
        QCOMPARE(form_->Core().EditMode(), EditState::esMove);
        // While a block is being moved its control is hidden and the frame stands for it.
        QVERIFY(!control(dst)->isVisible());
        moveTo(*form_, QPoint(300, 150));
        // The second movement ends off the grid. The nearest multiples of 8 are 304 and 160, where
        // the block has to land.
        moveTo(*form_, QPoint(301, 163));
        clickAt(*form_, QPoint(301, 163));
        QCOMPARE(form_->Core().EditMode(), EditState::esIdle);
        QCOMPARE(QPoint(dst->X, dst->Y), form_->SnapToGrid(QPoint(301, 163)));
        QVERIFY(control(dst)->isVisible());
        QCOMPARE(control(dst)->pos(), QPoint(dst->X, dst->Y));
        // The end of the wire follows the input of the moved block, and the wire must still
        // consist of horizontal and vertical pieces.
        QCOMPARE(QPoint(w->Segments.back().X2, w->Segments.back().Y2), inputOf(dst, 1));
        for (const MGraCon& s : w->Segments) QVERIFY(s.isHorizontal() || s.isVertical());
    }

    // "Platz schaffen" twice: blocks, their controls and the wires move 200
    // pixels right and down, and the scrollable area grows with them.
    void platzSchaffenMovesTheControls() {
        const MObject* src = place(kKonstante, 40, 40);
        const MObject* dst = place(kPT1, 200, 120);
        const MLogCon* w = wire(src, dst);
        showForm(*form_);
        const QSize range = form_->ScrollRange();
        const QPoint start(w->Segments.front().X1, w->Segments.front().Y1);
        form_->PlatzSchaffenAction()->trigger();
        form_->PlatzSchaffenAction()->trigger();
        for (const MObject* b : {src, dst}) {
            QCOMPARE(control(b)->pos(), QPoint(b->X, b->Y));
        }
        // Both commands together add 200: (40, 40) becomes (240, 240), and (200, 120) becomes
        // (400, 320).
        QCOMPARE(QPoint(src->X, src->Y), QPoint(240, 240));
        QCOMPARE(QPoint(dst->X, dst->Y), QPoint(400, 320));
        QCOMPARE(QPoint(w->Segments.front().X1, w->Segments.front().Y1), start + QPoint(200, 200));
        QCOMPARE(form_->ScrollRange(), range + QSize(200, 200));
        // Being unchanged by expandedTo means at least that large both ways. The surface may be
        // larger than the range, so equality would ask too much.
        QCOMPARE(form_->Surface()->size().expandedTo(range + QSize(200, 200)), form_->Surface()->size());
    }

    void popupMenuWithItsRules() {
        const MObject* a = place(kKonstante, 40, 40);
        const MObject* b = place(kPT1, 200, 40);
        wire(a, b);
        showForm(*form_);

        clickAt(*form_, QPoint(20, 300));  // the empty worksheet: nothing selected
        // The menu may open after the click has returned, so the check waits with the event loop
        // running.
        QTRY_VERIFY(form_->LineMenu()->isVisible());
        // The index counts the separator at 2 as well: 0 and 1 are "Verbinden" and "Trennen", 3 to
        // 5 are "Verschieben", "Löschen" and "Parametrisieren".
        auto enabled = [this](int i) { return form_->LineMenu()->actions()[i]->isEnabled(); };
        QVERIFY(enabled(0) && enabled(1));
        QVERIFY(!enabled(3) && !enabled(4) && !enabled(5));
        closePopup();

        clickAt(*form_, QPoint(50, 50));  // on a block
        QTRY_VERIFY(form_->LineMenu()->isVisible());
        QVERIFY(enabled(3) && enabled(4) && enabled(5));
        form_->LineMenu()->actions()[4]->trigger();  // "Löschen"
        closePopup();
        QCOMPARE(f_->diagram.ObjectCount(), 1);
        // Deleting a block takes the wires that end at it along.
        QVERIFY(f_->diagram.ConnectionList().empty());
        // Delivers the deletion of the block's control, which the event loop would otherwise carry
        // out later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(form_->BlockControls().size(), std::size_t(1));

        // A single undo has to bring back the block together with its wire.
        form_->UndoAction()->trigger();
        QCOMPARE(f_->diagram.ObjectCount(), 2);
        QCOMPARE(f_->diagram.ConnectionList().size(), std::size_t(1));
        QCOMPARE(form_->BlockControls().size(), std::size_t(2));
    }

    // A press, moves and a release at worksheet points (100 %, unscrolled),
    // on whatever lies under the press, as a person drags.
    void dragAt(TForm3& form, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QWidget* surface = form.Surface();
        QWidget* target = surface->childAt(from);
        QWidget* grab = target ? target : surface;
        QTest::mousePress(grab, Qt::LeftButton, mods, grab->mapFrom(surface, from));
        const QPoint mid = (from + to) / 2;
        for (const QPoint p : {from + QPoint(3, 3), mid, to}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(grab->mapFrom(surface, p)),
                             QPointF(grab->mapToGlobal(grab->mapFrom(surface, p))), Qt::NoButton, Qt::LeftButton, mods);
            QApplication::sendEvent(grab, &move);
        }
        QTest::mouseRelease(grab, Qt::LeftButton, mods, grab->mapFrom(surface, to));
    }

    std::vector<std::int16_t> selected() const { return form_->Core().Selection().Numbers(); }

    // A band on the empty sheet selects; the frames show around the
    // pictures; a plain click on the sheet still opens the popup, on the
    // release; Shift+click adds, Ctrl+A takes all, Escape clears.
    void selectingWithTheMouseAndKeys() {
        const MObject* a = place(kKonstante, 40, 40);
        const MObject* b = place(kPT1, 200, 40);
        const MObject* c = place(kPT1, 200, 200);
        showForm(*form_);
        QSignalSpy hints(form_.get(), &TForm3::StatusHintChanged);
        dragAt(*form_, QPoint(20, 20), QPoint(300, 120));
        QCOMPARE(selected(), (std::vector<std::int16_t>{a->Number, b->Number}));
        QVERIFY(!form_->LineMenu()->isVisible());
        QVERIFY(!hints.isEmpty());
        QCOMPARE(hints.last().at(0).toString(), QStringLiteral("2 Blöcke ausgewählt: ziehen, Pfeiltasten, Entf"));
        // The frame: 2 pixels beside the picture, in the selection's blue.
        const QImage shot = form_->Surface()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(b->X - 2, b->Y + 10)), QColor(0, 120, 215));
        QCOMPARE(QColor(shot.pixel(c->X - 2, c->Y + 10)), QColor(Qt::white));

        QTest::mouseClick(control(c), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
        QCOMPARE(selected().size(), std::size_t(3));
        QVERIFY(!form_->LineMenu()->isVisible());
        QTest::keyClick(form_.get(), Qt::Key_Escape);
        QVERIFY(selected().empty());
        QTest::keyClick(form_.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(selected().size(), std::size_t(3));

        QWidget* surface = form_->Surface();
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(400, 300));
        QVERIFY(!form_->LineMenu()->isVisible());
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(401, 301));
        QTRY_VERIFY(form_->LineMenu()->isVisible());
        closePopup();
        QVERIFY(selected().empty());
    }

    // Dragging a selected block moves the selection, the arrow keys by one
    // grid step; each is one step whose item names it; Ctrl+D duplicates
    // and Delete (with the control character X11 gives it) deletes them all.
    void movingDuplicatingAndDeletingTheSelection() {
        const MObject* a = place(kKonstante, 40, 40);
        const MObject* b = place(kPT1, 200, 40);
        wire(a, b);
        showForm(*form_);
        dragAt(*form_, QPoint(20, 20), QPoint(300, 120));
        dragAt(*form_, QPoint(a->X + 10, a->Y + 10), QPoint(a->X + 10 + 64, a->Y + 10 + 80));
        QCOMPARE(QPoint(a->X, a->Y), QPoint(104, 120));
        QCOMPARE(QPoint(b->X, b->Y), QPoint(264, 120));
        QCOMPARE(control(a)->pos(), QPoint(104, 120));
        QVERIFY(control(a)->isVisible());
        QCOMPARE(form_->UndoAction()->text(), QStringLiteral("&Rückgängig: Verschieben"));
        QTest::keyClick(form_.get(), Qt::Key_Right);
        QCOMPARE(a->X, std::int16_t(112));
        QCOMPARE(f_->diagram.ConnectionList()[0]->Segments.front().X1, std::int16_t(a->X + a->Outputs[0].DX));
        QCOMPARE(form_->Core().History().UndoCount(), std::size_t(2));

        QTest::keyClick(form_.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(f_->diagram.ObjectCount(), 4);
        QCOMPARE(f_->diagram.ConnectionList().size(), std::size_t(2));
        QCOMPARE(form_->BlockControls().size(), std::size_t(4));
        QCOMPARE(form_->UndoAction()->text(), QStringLiteral("&Rückgängig: Duplizieren"));
        QTest::keyClick(form_.get(), Qt::Key_Delete, Qt::NoModifier);
        QCOMPARE(f_->diagram.ObjectCount(), 2);
        form_->UndoAction()->trigger();
        QCOMPARE(form_->RedoAction()->text(), QStringLiteral("&Wiederherstellen: Löschen"));
        QCOMPARE(f_->diagram.ObjectCount(), 4);
    }

    // A drag as the window system delivers it: to the window, which finds
    // the widget under the pointer. The pressed block's picture is hidden
    // while it moves; the moves and the release must still arrive, or the
    // frames stop after the first step and follow the pointer with the
    // button up. Both by the left button (a drag) and the right (a move).
    void dragThroughTheWindowSystem() {
        const MObject* a = place(kKonstante, 40, 40);
        const MObject* b = place(kPT1, 200, 40);
        wire(a, b);
        showForm(*form_);
        QWindow* window = form_->windowHandle();
        QVERIFY(window);
        auto at = [this](QPoint sheet) { return form_->Surface()->mapTo(form_.get(), sheet); };
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            const QPoint from(b->X + 10, b->Y + 10);
            const QPoint to = from + QPoint(96, 120);
            QTest::mousePress(window, button, {}, at(from));
            for (int i = 1; i <= 8; ++i) QTest::mouseMove(window, at(from + (to - from) * i / 8));
            QTest::mouseRelease(window, button, {}, at(to));
            if (button == Qt::RightButton) {
                // The move goes on with the button up; a click drops it.
                QCOMPARE(form_->Core().EditMode(), EditState::esMove);
                QTest::mouseClick(window, Qt::LeftButton, {}, at(to));
            }
            QCOMPARE(form_->Core().EditMode(), EditState::esIdle);
            QVERIFY(!form_->Core().Dragging());
            // A drag keeps the grab point; the right button's move puts the
            // corner at the pointer, as "Verschieben" does.
            const QPoint corner = button == Qt::LeftButton ? QPoint(296, 160) : to;
            QCOMPARE(QPoint(b->X, b->Y), form_->SnapToGrid(corner));
            QVERIFY(control(b)->isVisible());
            // Back for the next button.
            form_->UndoAction()->trigger();
            QCOMPARE(QPoint(b->X, b->Y), QPoint(200, 40));
        }
        // A drag cut short by the window going (a file opened by key).
        const QPoint from(b->X + 10, b->Y + 10);
        QTest::mousePress(window, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(window, at(from + QPoint(40, 40)));
        QVERIFY(form_->Core().Dragging());
        form_->hide();
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at(from + QPoint(40, 40)));
    }

    // From an output port to a free input by dragging: the port is marked
    // and the pointer shows the soldering iron while over it.
    void wireByDraggingFromAPort() {
        const MObject* a = place(kKonstante, 40, 40);
        const MObject* b = place(kPT1, 200, 120);
        showForm(*form_);
        const QPoint out = outputOf(a, 1) - QPoint(1, 0);
        moveTo(*form_, out);
        QCOMPARE(form_->Core().Overlay().PortMark.has_value(), true);
        const QCursor iron = LoadToolCursor(ToolCursor::KOLBEN);
        QCOMPARE(form_->Surface()->cursor().hotSpot(), iron.hotSpot());
        dragAt(*form_, out, inputOf(b, 1) + QPoint(6, 2));
        QCOMPARE(f_->diagram.ConnectionList().size(), std::size_t(1));
        const MLogCon* w = f_->diagram.ConnectionList()[0].get();
        QCOMPARE(w->ToObject, b->Number);
        QCOMPARE(form_->Core().EditMode(), EditState::esIdle);
        QCOMPARE(form_->UndoAction()->text(), QStringLiteral("&Rückgängig: Verbinden"));
        // Released on the empty sheet: nothing stays.
        form_->UndoAction()->trigger();
        dragAt(*form_, out, QPoint(400, 400));
        QVERIFY(f_->diagram.ConnectionList().empty());
        QCOMPARE(form_->Core().EditMode(), EditState::esIdle);
    }

    // "Einpassen" shows the whole diagram; below 100 % the pictures are
    // reduced with their lines kept dark.
    void fitAndReducedPictures() {
        place(kKonstante, 40, 40);
        place(kPT1, 1800, 1400);
        showForm(*form_);
        form_->ZoomFitAction()->trigger();
        QVERIFY(form_->ZoomPercent() < 100);
        QVERIFY(form_->ZoomPercent() >= 25);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Arbeitsoberfläche -  (%1 %)").arg(form_->ZoomPercent()));
        for (MTMImage* c : form_->BlockControls()) {
            const QRect shown(c->mapTo(form_->viewport(), QPoint(0, 0)), c->size());
            QVERIFY(form_->viewport()->rect().contains(shown));
        }
        form_->Zoom100Action()->trigger();
        QCOMPARE(form_->windowTitle(), QStringLiteral("Arbeitsoberfläche - "));

        // A line one pixel wide reduced to a quarter stays dark.
        QImage line(48, 32, QImage::Format_RGB32);
        line.fill(Qt::white);
        for (int x = 0; x < 48; ++x) line.setPixel(x, 13, qRgb(0, 0, 0));
        const QImage small = MTMImage::ReducedPicture(line, QSize(12, 8));
        QVERIFY(qGray(small.pixel(6, 3)) < 100);
        QCOMPARE(QColor(small.pixel(6, 6)), QColor(Qt::white));
        form_->SetZoomPercent(25);
        const QImage at25 = control(f_->diagram.ObjectList()[0].get())->grab().toImage();
        int dark = 0;
        for (int y = 0; y < at25.height(); ++y) {
            for (int x = 0; x < at25.width(); ++x) dark += qGray(at25.pixel(x, y)) < 100 ? 1 : 0;
        }
        QVERIFY2(dark >= 10, qPrintable(QString::number(dark)));
    }

    // Ctrl and the wheel keep the worksheet point under the pointer in place.
    void ctrlWheelKeepsThePointUnderThePointer() {
        place(kPT1, 1200, 900);
        showForm(*form_);
        const QPoint pointer(150, 110);
        const WPoint under = form_->Core().View().ToWorksheet(pointer.x(), pointer.y());
        QWidget* vp = form_->viewport();
        for (int i = 0; i < 2; ++i) {
            QWheelEvent wheel(QPointF(pointer), QPointF(vp->mapToGlobal(pointer)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(vp, &wheel);
        }
        QCOMPARE(form_->ZoomPercent(), 150);
        const WPoint now = form_->Core().View().ToView(under);
        QVERIFY2(std::abs(now.x - pointer.x()) <= 1 && std::abs(now.y - pointer.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(now.x).arg(now.y)));
    }

    // No two items of the worksheet's menu share their letter.
    void menuLettersAreUnique() {
        std::vector<std::string> items;
        for (const QAction* a : form_->form3Menu()->actions()) {
            if (!a->isSeparator()) items.push_back(a->text().toStdString());
        }
        const auto clashes = AcceleratorClashes(items);
        QVERIFY2(clashes.empty(), clashes.empty() ? "" : (clashes[0].first + " / " + clashes[0].second).c_str());
    }

    // "Parametrisieren" on the PT1 block: a bad field first (its message,
    // the old value kept), then a good one; Cancel writes nothing.
    void parameterDialog_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<float>("expected");
        QTest::newRow("not a number") << "--1" << true << "Achtung" << 1.0f;
        // Well formed as a number but beyond the largest float, about 3.4E38, so it gets another
        // caption than text that is no number.
        QTest::newRow("beyond the float range") << "1E50" << true << "Eingabefehler" << 1.0f;
        QTest::newRow("a good value") << "2.5" << true << "" << 2.5f;
        QTest::newRow("cancel") << "7" << false << "" << 1.0f;
    }

    void parameterDialog() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(float, expected);
        MObject* b = place(kPT1, 40, 40);
        // A known starting value, so that the rows expecting 1.0 prove the old value was kept.
        b->Params[0].Value = 1.0f;
        showForm(*form_);
        clickAt(*form_, QPoint(50, 50));
        QTRY_VERIFY(form_->LineMenu()->isVisible());
        bool checked = false;
        // Triggering "Parametrisieren" below returns only after the dialog has closed. The timer
        // is armed beforehand and does the typing inside the dialog's event loop.
        QTimer::singleShot(0, [&] {
            QVERIFY(dialog_->isVisible());
            // Ten characters with four decimals, filled with blanks on the left. Row 0 holds the
            // name, so row 1 belongs to Params[0].
            QCOMPARE(dialog_->EditAt(1)->text(), QStringLiteral("    1.0000"));
            dialog_->EditAt(0)->setText(QStringLiteral("Strecke"));
            dialog_->EditAt(1)->setText(typed);
            // Shows afterwards that the dialog did open and the checks above were passed; without
            // it a dialog that did not appear could go unnoticed.
            checked = true;
            QTest::mouseClick(ok ? dialog_->BtnOk() : dialog_->BtnCancel(), Qt::LeftButton);
        });
        form_->LineMenu()->actions()[5]->trigger();
        closePopup();
        QVERIFY(checked);
        QVERIFY(!dialog_->isVisible());
        QVERIFY(!dialog_->EditAt(0));  // rows freed
        QCOMPARE(b->Params[0].Value, expected);
        // The rows with a bad number press OK too: their name is taken over although the number is
        // refused. After Cancel the name is still that of the type.
        QCOMPARE(b->Name.str(), std::string(ok ? "Strecke" : "PT1"));
        QCOMPARE(control(b)->toolTip(), QString::fromStdString(b->Name.str()));
        if (message.isEmpty()) {
            QVERIFY(f_->ui.messages.empty());
        } else {
            QCOMPARE(f_->ui.messages.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(f_->ui.messages[0].caption), message);
        }
    }

    // At every zoom a wire drawn and a block moved with the mouse give the
    // model the coordinates they get at 100 %.
    void editingAtEveryZoom_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("25 %") << 25;
        QTest::newRow("100 %") << 100;
        QTest::newRow("400 %") << 400;
    }

    void editingAtEveryZoom() {
        QFETCH(int, zoom);
        const MObject* src = place(kKonstante, 40, 40);
        // Coordinates divisible by 4 come out whole at 25 %: (200, 104) is shown at (50, 26), and
        // at 400 % at (800, 416).
        const MObject* dst = place(kPT1, 200, 104);
        showForm(*form_);
        form_->SetZoomPercent(zoom);
        QCOMPARE(form_->ZoomPercent(), zoom);
        QCOMPARE(control(dst)->pos(), QPoint(200 * zoom / 100, 104 * zoom / 100));
        // Picture sizes need not divide evenly and are rounded to the nearest pixel.
        QCOMPARE(control(dst)->width(), qRound(control(dst)->NaturalSize().width() * zoom / 100.0));

        form_->VerbindenAction()->trigger();
        clickAt(*form_, outputOf(src, 1) - QPoint(1, 0));
        clickAt(*form_, QPoint(120, 60));
        clickAt(*form_, inputOf(dst, 1) + QPoint(2, 0));
        QCOMPARE(f_->diagram.ConnectionList().size(), std::size_t(1));
        const MLogCon& w = *f_->diagram.ConnectionList()[0];
        QCOMPARE(QPoint(w.Segments.front().X1, w.Segments.front().Y1), outputOf(src, 1));
        QCOMPARE(QPoint(w.Segments.back().X2, w.Segments.back().Y2), inputOf(dst, 1));

        // At 25 % this arrives as (52, 28), which stands for (208, 112) on the worksheet and is
        // still inside the block at (200, 104).
        clickAt(*form_, QPoint(210, 115), Qt::RightButton);
        QCOMPARE(form_->Core().EditMode(), EditState::esMove);
        moveTo(*form_, QPoint(260, 180));
        clickAt(*form_, QPoint(260, 180));
        // 260 and 180 lie halfway between two grid points and go up, to 264 and 184. At 25 % the
        // pointer is at (65, 45), which scales back without loss.
        QCOMPARE(QPoint(dst->X, dst->Y), QPoint(264, 184));
        QCOMPARE(QPoint(w.Segments.back().X2, w.Segments.back().Y2), inputOf(dst, 1));
        // At 25 % that is (66, 46), at 400 % (1056, 736).
        QCOMPARE(control(dst)->pos(), QPoint(264 * zoom / 100, 184 * zoom / 100));
    }

    void zoomKeysAndLimits() {
        showForm(*form_);
        form_->activateWindow();
        // More steps than are needed to reach the upper limit; the surplus ones must leave the
        // zoom at 400.
        for (int i = 0; i < 20; ++i) form_->ZoomIn();
        QCOMPARE(form_->ZoomPercent(), 400);
        QVERIFY(!form_->findChildren<QAction*>().isEmpty());
        form_->SetZoomPercent(10);
        QCOMPARE(form_->ZoomPercent(), 25);
        QTest::keyClick(form_.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(form_->ZoomPercent(), 100);
    }

    void copyAndPasteBetweenTwoWorksheets() {
        MObject* b = place(kPT1, 40, 40);
        b->Name = "Strecke";
        b->Params[0].Value = 3.5f;
        showForm(*form_);

        test::EditorFixture other;
        TForm3 second(other.diagram, f_->library, other.settings, other.ui, f_->pictures);
        showForm(second);

        clickAt(*form_, QPoint(50, 50));
        closePopup();
        QVERIFY(form_->CopyAction()->isEnabled());
        form_->CopyBlock();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QLatin1String(kBlockClipboardMime)));
        QVERIFY(data->text().startsWith(QStringLiteral("[VERSION]\r\n0.994\r\n[SETTINGS]\r\n[OBJECT]")));

        second.PasteBlock();
        QCOMPARE(other.diagram.ObjectCount(), 1);
        const MObject* copy = other.diagram.ObjectList()[0].get();
        QCOMPARE(copy->RefNumber, b->RefNumber);
        QCOMPARE(copy->Name.str(), std::string("Strecke"));
        QCOMPARE(copy->Params[0].Value, 3.5f);
        QVERIFY(second.BlockControl(copy->Number));

        // Within one worksheet the copy gets the next number.
        form_->PasteBlock();
        QCOMPARE(f_->diagram.ObjectCount(), 2);
        QCOMPARE(f_->diagram.ObjectList()[1]->Number, std::int16_t(b->Number + 1));
        QCOMPARE(form_->BlockControls().size(), std::size_t(2));
    }

    // Pasted with the pointer away from the sheet, or duplicated, the copy
    // lands beside its original; when that lies out of view the sheet
    // scrolls to it, so that what was placed is seen.
    void pastedOutOfViewIsScrolledTo() {
        const MObject* b = place(kPT1, 40, 40);
        place(kPT1, 1600, 1200);
        showForm(*form_);
        form_->SetZoomPercent(400);
        QCursor::setPos(form_->mapToGlobal(QPoint(-400, -400)));
        auto scrollAway = [this] {
            form_->horizontalScrollBar()->setValue(form_->horizontalScrollBar()->maximum());
            form_->verticalScrollBar()->setValue(form_->verticalScrollBar()->maximum());
        };
        auto shown = [this](const MObject* block) {
            const QRect view(form_->Surface()->mapFrom(form_->viewport(), QPoint(0, 0)), form_->viewport()->size());
            return view.contains(control(block)->geometry());
        };
        form_->Core().SelectBlock(b->Number);
        form_->CopyBlock();
        scrollAway();
        QVERIFY(!shown(b));
        form_->PasteBlock();
        QCOMPARE(f_->diagram.ObjectCount(), 3);
        QVERIFY(shown(f_->diagram.ObjectList().back().get()));

        scrollAway();
        form_->DuplicateSelection();
        QCOMPARE(f_->diagram.ObjectCount(), 4);
        QVERIFY(shown(f_->diagram.ObjectList().back().get()));
    }

    // The worksheet's menu stands in the main window's menu bar and names
    // Entf beside "Löschen": the key works there as the other items'
    // shortcuts do, not only while the worksheet is the active window.
    void deleteKeyInTheWindowHoldingTheMenu() {
        const MObject* a = place(kKonstante, 40, 40);
        const MObject* b = place(kPT1, 200, 40);
        wire(a, b);
        const std::int16_t second = b->Number;
        showForm(*form_);
        clickAt(*form_, QPoint(b->X + 10, b->Y + 10));
        closePopup();
        QMainWindow main;
        main.menuBar()->addMenu(form_->form3Menu());
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, Qt::Key_Delete, Qt::NoModifier);
        QCOMPARE(f_->diagram.ObjectCount(), 1);
        QVERIFY(f_->diagram.ConnectionList().empty());
        // In the worksheet itself the key still deletes once.
        form_->UndoAction()->trigger();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        clickAt(*form_, QPoint(a->X + 10, a->Y + 10));
        closePopup();
        QTest::keyClick(form_.get(), Qt::Key_Delete, Qt::NoModifier);
        QCOMPARE(f_->diagram.ObjectCount(), 1);
        // The undo gave B back as a new object; A was deleted.
        QCOMPARE(f_->diagram.ObjectList()[0]->Number, second);
        QCOMPARE(form_->Core().History().UndoCount(), std::size_t(1));
    }

    void deleteKeyAndEscape() {
        const MObject* b = place(kPT1, 40, 40);
        showForm(*form_);
        clickAt(*form_, QPoint(50, 50));
        closePopup();
        // Kept as a copy, since b points to a block that no longer exists after the deletion.
        const std::int16_t n = b->Number;
        QTest::keyClick(form_.get(), Qt::Key_Delete);
        QVERIFY(!f_->diagram.FindObject(n));
        form_->VerbindenAction()->trigger();
        QCOMPARE(form_->Core().EditMode(), EditState::esWireStart);
        QTest::keyClick(form_.get(), Qt::Key_Escape);
        QCOMPARE(form_->Core().EditMode(), EditState::esIdle);
    }

    // Undo and redo by their keys bring the block controls in line with the
    // diagram: a deleted block comes back where it stood, with its name.
    void undoAndRedoRebuildTheControls() {
        const MObject* b = place(kPT1, 40, 40);
        const std::int16_t n = b->Number;
        showForm(*form_);
        form_->activateWindow();
        // Qt delivers keyboard shortcuts to the active window only, and the undo and redo keys
        // below depend on that.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // The right click takes the block up and the next click puts it down at (200, 160), which
        // already lies on the grid. This is the first step that can be undone, the deletion the
        // second.
        clickAt(*form_, QPoint(45, 45), Qt::RightButton);
        clickAt(*form_, QPoint(200, 160));
        QCOMPARE(control(b)->pos(), QPoint(200, 160));
        clickAt(*form_, QPoint(205, 165));
        closePopup();
        QTest::keyClick(form_.get(), Qt::Key_Delete);
        QVERIFY(!f_->diagram.FindObject(n));
        QVERIFY(!form_->BlockControl(n));
        QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier);
        // Looked up again by number: undo brings the block back, but the old pointer is not valid
        // for it.
        const MObject* back = f_->diagram.FindObject(n);
        QVERIFY(back);
        QVERIFY(form_->BlockControl(n));
        QCOMPARE(form_->BlockControl(n)->pos(), QPoint(200, 160));
        QCOMPARE(form_->BlockControl(n)->toolTip().toStdString(), back->Name.str());
        // The second undo takes back the move, so the block returns to where it was placed.
        QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form_->BlockControl(n)->pos(), QPoint(40, 40));
        QTest::keyClick(form_.get(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form_->BlockControl(n)->pos(), QPoint(200, 160));
        // The other redo shortcut repeats the deletion, after Ctrl+Y has repeated the move.
        QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!form_->BlockControl(n));
        QCOMPARE(form_->BlockControls().size(), std::size_t(0));
    }

    // A close box some window managers add hides the worksheet as the
    // window menu does: no question, the diagram and its changes kept; the
    // close question belongs to replacing the diagram and ending the program.
    void closeBoxHidesAndKeepsTheDiagram() {
        place(kPT1, 40, 40);
        showForm(*form_);
        QSignalSpy modified(form_.get(), &TForm3::ModifiedChanged);
        clickAt(*form_, QPoint(300, 300), Qt::RightButton);  // any press sets Modified
        QVERIFY(form_->Modified());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.takeFirst().at(0).toBool(), true);
        QCloseEvent close;
        QCoreApplication::sendEvent(form_.get(), &close);
        QVERIFY(!close.isAccepted());
        QVERIFY(!form_->isVisible());
        QVERIFY(f_->ui.messages.empty());
        QCOMPARE(f_->diagram.ObjectCount(), 1);
        QVERIFY(form_->Modified());
        showForm(*form_);
        QCOMPARE(form_->BlockControls().size(), std::size_t(1));
        f_->ui.answers = {MsgAnswer::No};
        QVERIFY(!form_->FormCloseQuery());
        QCOMPARE(f_->ui.messages.back().text, std::string("Schließen ohne zu sichern ?"));
    }

    // The second press of a double click is a press like any other: while
    // a wire is drawn it adds its corner, and the main window comes forward.
    void doubleClickIsAlsoAPress() {
        const MObject* src = place(kKonstante, 40, 40);
        showForm(*form_);
        int calls = 0;
        form_->OnBringMainToFront = [&] { ++calls; };
        form_->VerbindenAction()->trigger();
        clickAt(*form_, outputOf(src, 1) - QPoint(2, 0));
        QCOMPARE(form_->Core().EditMode(), EditState::esWireEnd);
        const MLogCon* w = form_->Core().CurrentWire();
        QVERIFY(w);
        const std::size_t before = w->Segments.size();
        // The double click is sent to the window, so the point on the surface has to be given in
        // window coordinates.
        const QPoint at = form_->Surface()->mapTo(form_.get(), QPoint(200, 45));
        QTest::mouseDClick(form_->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(form_->Core().EditMode(), EditState::esWireEnd);
        // A double click holds two presses, and each adds a segment to the unfinished wire.
        QCOMPARE(w->Segments.size(), before + 2);
        // The main window is called forward once for the pair, not once for each press.
        QCOMPARE(calls, 1);
    }

    // A block's name shows when the pointer rests on it, on the worksheet
    // and in the palette, even while the other of the two windows is the
    // active one.
    void namesShowInTheInactiveWindowToo() {
        const MObject* b = place(kPT1, 40, 40);
        showForm(*form_);
        TCompBar bar(f_->library, f_->settings, f_->pictures, f_->ui);
        bar.move(700, 0);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // Each pair names the widget pointed at and the window made active meanwhile, which is the
        // other of the two.
        const std::pair<QWidget*, QWidget*> cases[] = {{control(b), &bar}, {bar.Items()[0], form_.get()}};
        for (const auto& [target, active] : cases) {
            // Removes the tip of the previous round, so that it cannot pass for the one expected
            // now.
            QToolTip::hideText();
            active->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(active));
            QVERIFY(!target->window()->isActiveWindow());
            // Two different positions make sure the pointer really moves over the widget. The tip
            // then appears after a delay, hence the waiting check.
            QTest::mouseMove(target, QPoint(5, 5));
            QTest::mouseMove(target, QPoint(6, 6));
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), target->toolTip());
        }
        // A tip left standing would carry over into the tests that follow.
        QToolTip::hideText();
    }

    void doubleClickBringsTheMainWindowForward() {
        showForm(*form_);
        int calls = 0;
        form_->OnBringMainToFront = [&] { ++calls; };
        QTest::mouseDClick(form_->Surface(), Qt::LeftButton, {}, QPoint(30, 30));
        QCOMPARE(calls, 1);
    }

    // The drawing steps: the start square of every segment, the arrowhead
    // by direction, a zero-length last segment pointing up, no arrow for a
    // wire without segments.
    void wireDrawing_data() {
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("y1");
        QTest::addColumn<int>("x2");
        QTest::addColumn<int>("y2");
        QTest::addColumn<QPoint>("inArrow");
        QTest::addColumn<QPoint>("outsideArrow");
        // The first point lies 3 pixels short of the tip and 1 beside the line, for a tip at (80,
        // 60) at (77, 61), so the line itself cannot colour it. The second lies as far beyond the
        // tip.
        QTest::newRow("right") << 20 << 60 << 80 << 60 << QPoint(77, 61) << QPoint(83, 61);
        QTest::newRow("left") << 80 << 60 << 20 << 60 << QPoint(23, 61) << QPoint(17, 61);
        QTest::newRow("down") << 60 << 20 << 60 << 80 << QPoint(61, 77) << QPoint(61, 83);
        QTest::newRow("up") << 60 << 80 << 60 << 20 << QPoint(61, 23) << QPoint(61, 17);
        // An arrowhead pointing up spreads below its tip, so (61, 63) is red and (61, 57) stays
        // white.
        QTest::newRow("no length: up") << 60 << 60 << 60 << 60 << QPoint(61, 63) << QPoint(61, 57);
    }

    void wireDrawing() {
        QFETCH(int, x1);
        QFETCH(int, y1);
        QFETCH(int, x2);
        QFETCH(int, y2);
        QFETCH(QPoint, inArrow);
        QFETCH(QPoint, outsideArrow);
        // Initialising the segment with braces does not allow an int to be narrowed, so the cast
        // is written out.
        auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
        const QImage img = drawn({{s16(x1), s16(y1), s16(x2), s16(y2)}});
        QCOMPARE(QColor(img.pixel(inArrow)), QColor(255, 0, 0));
        QCOMPARE(QColor(img.pixel(outsideArrow)), QColor(Qt::white));
        // Without length the start square and the arrowhead share one place, so the corners of the
        // square are not checked there.
        if (x1 != x2 || y1 != y2) {
            // The 4 x 4 start square: black frame round a blue middle.
            QCOMPARE(QColor(img.pixel(x1 - 2, y1 - 2)), QColor(Qt::black));
            // The square reaches from 2 before the start to 1 after it: for a start at x 20 it
            // covers columns 18 to 21, and 22 is white again.
            QCOMPARE(QColor(img.pixel(x1 + 1, y1 + 1)), QColor(Qt::black));
            QCOMPARE(QColor(img.pixel(x1 + 2, y1 + 2)), QColor(Qt::white));
        }
    }

    void wireWithoutSegmentsDrawsNothing() {
        // The connection itself exists but has no last segment from which an arrowhead could take
        // its direction.
        const QImage img = drawn({});
        QImage white(img.size(), img.format());
        white.fill(Qt::white);
        QCOMPARE(img, white);
    }

    void printScaleAndOffset() {
        // Points are scaled first and shifted afterwards: y 10 becomes 10 * 2 + 10 = 30, and x 10
        // and 40 become 20 and 80. Each test has a new window, so nothing needs to be set back.
        form_->DrawScaleX = form_->DrawScaleY = 2.0;
        form_->DrawOffsetY = 10;
        const QImage img = drawn({{10, 10, 40, 10}});
        // Square half-size Trunc(2 * 2) = 4 at (20, 30); arrow depth 10 at (80, 30).
        QCOMPARE(QColor(img.pixel(16, 26)), QColor(Qt::black));
        // One pixel outside the square's corner at (20 - 4, 30 - 4) = (16, 26).
        QCOMPARE(QColor(img.pixel(15, 25)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(73, 31)), QColor(255, 0, 0));
        // The arrowhead reaches back from 80 to 70, so 73 lies inside it and 69 just behind it.
        // Row 31 is beside the line at 30.
        QCOMPARE(QColor(img.pixel(69, 31)), QColor(Qt::white));
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::TForm3Test)
#include "tform3_test.moc"
