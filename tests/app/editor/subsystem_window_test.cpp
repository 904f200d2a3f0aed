// The window of a Teilsystem's inside: opened from the sheet, titled with the
// path, its edits on the sheet at once, and gone with its block.
#include <QMimeData>
#include <QtTest>

#include <memory>
#include <set>

#include "app/editor/mtmimage.h"
#include "app/editor/tcompbar.h"
#include "app/editor/tform3.h"
#include "core/editor/grouping.h"
#include "core/editor/subsystem_library.h"
#include "core/model/subsystem.h"
#include "core/shell/shell_views.h"
#include "editor_fixture.h"

namespace tavo {

// A file dialog that answers from a script and keeps what it was asked.
class ScriptedChooser : public FileChooser {
public:
    std::optional<std::string> ChooseOpen(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> ChooseSave(const FileDialogRequest& request) override {
        requests.push_back(request);
        return answer;
    }
    std::optional<std::string> answer;
    std::vector<FileDialogRequest> requests;
};

class SubsystemWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::EditorFixture> f_;
    std::unique_ptr<TForm3> form_;

    // Konstante 1 -> PT1 2 -> PT1 3, and 2 and 3 folded into "Strecke" (4).
    void build() {
        const MRefObject& konst = *f_->library.FindRefObject(1);
        const MRefObject& pt1 = *f_->library.FindRefObject(42);
        PlaceBlock(f_->diagram, konst, 16, 16);
        PlaceBlock(f_->diagram, pt1, 112, 16);
        PlaceBlock(f_->diagram, pt1, 208, 16);
        for (int from : {1, 2}) {
            const MObject& a = *f_->diagram.FindObject(from);
            const MObject& b = *f_->diagram.FindObject(from + 1);
            MLogCon* w = f_->diagram.NewConnection();
            w->FromObject = a.Number;
            w->FromPort = 1;
            w->ToObject = b.Number;
            w->ToPort = 1;
            w->AddSegment(
                {static_cast<std::int16_t>(a.X + a.Outputs[0].DX), static_cast<std::int16_t>(a.Y + a.Outputs[0].DY),
                 static_cast<std::int16_t>(b.X + b.Inputs[0].DX), static_cast<std::int16_t>(b.Y + b.Inputs[0].DY)});
        }
        f_->diagram.Reindex();
        std::string message;
        QVERIFY(GroupBlocks(f_->diagram, {2, 3}, "Strecke", 0, message) != nullptr);
    }

    // A double click as the window system delivers it to a widget: a click,
    // then the second press as a double click, then its release.
    static void doubleClick(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint at) {
        QTest::mouseClick(w, button, mods, at);
        QTest::mouseDClick(w, button, mods, at);
        QTest::mouseRelease(w, button, mods, at);
    }

private slots:
    void init() {
        f_ = std::make_unique<test::EditorFixture>();
        f_->settings.SetLastFile("/daten/PID.SIM");
        build();
        form_ = std::make_unique<TForm3>(f_->diagram, f_->library, f_->settings, f_->ui, f_->pictures);
        form_->resize(640, 480);
        form_->show();
    }

    void cleanup() {
        form_.reset();
        f_.reset();
    }

    void theInsideOpensInAWindowOfItsOwn() {
        form_->Core().SelectBlock(4);
        form_->OpenSubsystem();
        QCOMPARE(form_->InsideWindows().size(), std::size_t(1));
        TForm3* inside = form_->InsideWindows().front();
        QCOMPARE(inside->windowTitle(), QStringLiteral("Arbeitsoberfläche - PID.SIM / Strecke"));
        // Blocks 2 and 3 and the Eingang of the wire from block 1 (block 3's
        // output leads nowhere, so there is no Ausgang).
        QCOMPARE(inside->BlockControls().size(), std::size_t(3));
        // Opening it again shows the same window.
        form_->OpenSubsystem();
        QCOMPARE(form_->InsideWindows().size(), std::size_t(1));
    }

    void aPortDeletedInsideTakesItsWireOnTheSheet() {
        form_->Core().SelectBlock(4);
        form_->OpenSubsystem();
        TForm3* inside = form_->InsideWindows().front();
        const Diagram& in = *f_->diagram.FindObject(4)->Inside.Find();
        std::int16_t eingang = 0;
        for (const auto& b : in.ObjectList()) {
            if (b->RefNumber == kEingangType) eingang = b->Number;
        }
        QVERIFY(eingang != 0);
        inside->Core().SelectBlock(eingang);
        inside->DeleteSelection();
        const MObject& t = *f_->diagram.FindObject(4);
        QCOMPARE(int(t.InCount()), 0);
        QCOMPARE(int(t.OutCount()), 0);
        QVERIFY(f_->diagram.FindConnectionTo(4, 1) == nullptr);
        QCOMPARE(f_->ui.texts().back(),
                 std::string("Diese Verbindungen wurden entfernt, weil es ihren Anschluss nicht mehr gibt:\n"
                             "Eingang 1 von Strecke"));
        QVERIFY(form_->Modified());
    }

    // A double click on a Teilsystem opens its inside, and one inside that
    // its own inside, each window titled with the whole path; a double click
    // on any other block opens nothing.
    void aDoubleClickOpensTheInsideNestedOnes() {
        Diagram& strecke = f_->diagram.FindObject(4)->Inside.Get();
        std::int16_t secondLag = 0;
        for (const auto& b : strecke.ObjectList()) {
            if (b->RefNumber == 42) secondLag = b->Number;
        }
        std::string message;
        const MObject* innen = GroupBlocks(strecke, {secondLag}, "Innen", 1, message);
        QVERIFY2(innen != nullptr, message.c_str());
        const std::int16_t innenNumber = innen->Number;

        doubleClick(form_->BlockControl(1), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(form_->InsideWindows().empty());
        doubleClick(form_->BlockControl(4), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(form_->InsideWindows().size(), std::size_t(1));
        TForm3* inside = form_->InsideWindows().front();
        QVERIFY(inside->isVisible());
        QVERIFY(inside->BlockControl(innenNumber) != nullptr);
        doubleClick(inside->BlockControl(innenNumber), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(inside->InsideWindows().size(), std::size_t(1));
        QCOMPARE(inside->InsideWindows().front()->windowTitle(),
                 QStringLiteral("Arbeitsoberfläche - PID.SIM / Strecke / Innen"));
        // The popup a click on a Teilsystem opens waits for a second click,
        // which takes its place.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!form_->LineMenu()->isVisible());
        QVERIFY(!inside->LineMenu()->isVisible());
        // Double clicks move nothing and leave no step.
        QCOMPARE(form_->Core().History().UndoCount(), std::size_t(0));
        QCOMPARE(inside->Core().History().UndoCount(), std::size_t(0));
        QCOMPARE(int(f_->diagram.FindObject(4)->X), 112);
    }

    // A single click on a Teilsystem still opens the popup, once the time
    // for a double click is over.
    void aClickOnATeilsystemOpensThePopupAfterAWhile() {
        QTest::mouseClick(form_->BlockControl(4), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!form_->LineMenu()->isVisible());
        QTRY_VERIFY(form_->LineMenu()->isVisible());
        form_->LineMenu()->hide();
        QVERIFY(form_->InsideWindows().empty());
    }

    // A port block dropped from the palette into the opened inside is a
    // port of the block on the sheet at once, numbered after the others.
    void aPortPlacedInsideIsAPortOfTheBlockAtOnce() {
        form_->Core().SelectBlock(4);
        form_->OpenSubsystem();
        TForm3* inside = form_->InsideWindows().front();
        QMimeData data;
        data.setData(QLatin1String(kBlockTypeMime), QByteArray::number(kAusgangType));
        const QPoint at(400, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(inside->Surface(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(inside->Surface(), &dropped);
        const MObject& t = *f_->diagram.FindObject(4);
        QCOMPARE(int(t.InCount()), 1);
        QCOMPARE(int(t.OutCount()), 1);
        const auto ports = PortBlocks(*t.Inside.Find(), kAusgangType);
        QCOMPARE(ports.size(), std::size_t(1));
        QCOMPARE(ports.front()->Name.str(), std::string("Ausgang 1"));
        QVERIFY(form_->Modified());
        // The sheet's picture of the block is as tall as its ports.
        QCOMPARE(form_->BlockControl(4)->NaturalSize().height(), SubsystemBlockSize(t).Height);
    }

    QAction* itemOf(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions()) {
            if (a->text() == text) return a;
        }
        return nullptr;
    }

    // "Teilsystem speichern..." in the menu and the block popup: only for a
    // Teilsystem block, and only with a file dialog to ask.
    void theSaveItemIsThereForATeilsystemOnly_data() {
        QTest::addColumn<int>("block");
        QTest::addColumn<bool>("chooser");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing selected") << 0 << true << false;
        QTest::newRow("a Konstante") << 1 << true << false;
        QTest::newRow("the Teilsystem") << 4 << true << true;
        QTest::newRow("the Teilsystem, no dialog") << 4 << false << false;
    }
    void theSaveItemIsThereForATeilsystemOnly() {
        QFETCH(int, block);
        QFETCH(bool, chooser);
        QFETCH(bool, enabled);
        ScriptedChooser files;
        if (chooser) form_->SetFileChooser(&files);
        if (block) form_->Core().SelectBlock(static_cast<std::int16_t>(block));
        QMenu* menu = form_->form3Menu();
        emit menu->aboutToShow();
        QAction* item = itemOf(menu, QStringLiteral("Teilsystem speic&hern..."));
        QVERIFY(item);
        QCOMPARE(item->isEnabled(), enabled);
        auto* popup = form_->findChild<QMenu*>(QStringLiteral("LineMenu"));
        QVERIFY(popup);
        emit popup->aboutToShow();
        QAction* popupItem = itemOf(popup, QStringLiteral("Teilsystem speichern..."));
        QVERIFY(popupItem);
        QCOMPARE(popupItem->isEnabled(), enabled);
        form_->SetFileChooser(nullptr);
    }

    // Saved through the dialog into the palette's folder (made when
    // missing), the file places as a block like the one saved; a folder that
    // takes no file is told naming the file.
    void aSaveWritesTheInsideWhereTheDialogSays() {
        const std::string folder = f_->dir.file("LIB/TEILSYS");
        f_->settings.SetSubsystemPath(folder);
        ScriptedChooser files;
        files.answer = folder + "/REGLER.SIM";
        form_->SetFileChooser(&files);
        std::vector<std::string> told;
        form_->OnSubsystemSaved = [&told](const std::string& f) { told.push_back(f); };
        form_->Core().SelectBlock(4);
        emit form_->form3Menu()->aboutToShow();
        itemOf(form_->form3Menu(), QStringLiteral("Teilsystem speic&hern..."))->trigger();
        QCOMPARE(files.requests.size(), std::size_t(1));
        QCOMPARE(files.requests[0].Folder, folder + "/");
        QCOMPARE(files.requests[0].FileName, folder + "/Strecke.SIM");
        QVERIFY(f_->ui.messages.empty());
        QCOMPARE(SubsystemFiles(folder), std::vector<std::string>{folder + "/REGLER.SIM"});
        QCOMPARE(told, std::vector<std::string>{folder});
        MObject placed;
        std::string message;
        QVERIFY2(LoadSubsystemFile(folder + "/REGLER.SIM", f_->library, 0, placed, message), message.c_str());
        const MObject& saved = *f_->diagram.FindObject(4);
        QCOMPARE(placed.InCount(), saved.InCount());
        QCOMPARE(placed.OutCount(), saved.OutCount());
        QCOMPARE(placed.Inside.Find()->ObjectCount(), saved.Inside.Find()->ObjectCount());

        files.answer = f_->dir.file("FEHLT/REGLER.SIM");
        form_->SaveSubsystem();
        QCOMPARE(f_->ui.messages.size(), std::size_t(1));
        QCOMPARE(f_->ui.messages[0].kind, MsgKind::Error);
        QVERIFY2(f_->ui.messages[0].text.find("Die Datei „REGLER.SIM“ wurde nicht im Ordner „" + f_->dir.file("FEHLT") +
                                              "“ gespeichert.") != std::string::npos,
                 f_->ui.messages[0].text.c_str());
        QCOMPARE(told.size(), std::size_t(1));
        form_->SetFileChooser(nullptr);
    }

    // A run locks an inside as it locks the top sheet, whether the inside was
    // open before the run began or is opened during it.
    void aRunLocksTheInsidesToo() {
        form_->Core().SelectBlock(4);
        form_->OpenSubsystem();
        TForm3* before = form_->InsideWindows().front();
        form_->SetRunActive(true);
        QVERIFY(before->Core().RunActive());
        const std::size_t blocks = before->BlockControls().size();
        before->Core().SelectBlock(2);
        before->DeleteSelection();
        QCOMPARE(before->BlockControls().size(), blocks);
        QVERIFY(f_->diagram.FindObject(4)->Inside.Find()->FindObject(2) != nullptr);

        before->close();
        QCoreApplication::processEvents();
        form_->Core().SelectBlock(4);
        form_->OpenSubsystem();
        QVERIFY(form_->InsideWindows().back()->Core().RunActive());
        form_->SetRunActive(false);
        QVERIFY(!form_->InsideWindows().back()->Core().RunActive());
    }

    void theWindowGoesWithItsBlock() {
        form_->Core().SelectBlock(4);
        form_->OpenSubsystem();
        QPointer<TForm3> inside = form_->InsideWindows().front();
        form_->UngroupBlock();
        QVERIFY(form_->InsideWindows().empty());
        QVERIFY(!inside || !inside->isVisible());
        QTRY_VERIFY(inside.isNull());
        // Undone, the block is back; its window stays closed.
        form_->Undo();
        QVERIFY(IsSubsystem(*f_->diagram.FindObject(4)));
        QVERIFY(form_->InsideWindows().empty());
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::SubsystemWindowTest)
#include "subsystem_window_test.moc"
