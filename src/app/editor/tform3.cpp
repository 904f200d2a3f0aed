#include "app/editor/tform3.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "app/editor/editor_cursors.h"
#include "app/editor/mtmimage.h"
#include "app/editor/subsystem_picture.h"
#include "app/editor/tcompbar.h"
#include "app/editor/window_placement.h"
#include "core/editor/subsystem_library.h"
#include "core/editor/subsystem_save.h"
#include "core/model/block_model.h"
#include "core/model/subsystem.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"
#include "core/settings/settings.h"
#include "core/shell/file_commands.h"
#include "core/shell/menu_texts.h"
#include "core/shell/shell_views.h"

namespace tavo {

// The drawing surface: as large as the scrollable area, so surface pixels
// are client pixels plus the scroll positions.
class WorkSurface : public QWidget {
public:
    explicit WorkSurface(TForm3& form) : QWidget(nullptr), form_(form) {
        setObjectName(QStringLiteral("WorkSurface"));
        // surfacePaint fills the requested area with white itself, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Steps are taken on the press alone, so the pointer has to be followed between clicks
        // with no button held.
        setMouseTracking(true);
        setAcceptDrops(true);
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        form_.surfacePaint(p, event->rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        form_.surfaceMouseDown(e->position().toPoint(), e->button(), e->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* e) override { form_.surfaceMouseMove(e->position().toPoint()); }
    // A release ends a click (the popup opens) or a drag.
    void mouseReleaseEvent(QMouseEvent* e) override {
        form_.surfaceMouseUp(e->position().toPoint(), e->button());
        e->accept();
    }
    // The second press of a double click arrives as this event alone; it is
    // still a press (a corner while wiring), and then the double click.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        form_.surfaceMouseDown(e->position().toPoint(), e->button(), e->modifiers());
        if (e->button() == Qt::LeftButton) form_.surfaceDoubleClick();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (form_.acceptsDrag(e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (form_.acceptsDrag(e->mimeData()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent* e) override {
        if (!form_.acceptsDrag(e->mimeData())) {
            e->ignore();
            return;
        }
        form_.drop(e->mimeData(), e->position().toPoint());
        e->acceptProposedAction();
    }

private:
    TForm3& form_;
};

// Rubber band and move frame above the block pictures. It takes no mouse
// events; repainting its rectangle repaints whatever lies beneath.
class WorkOverlay : public QWidget {
public:
    WorkOverlay(TForm3& form, QWidget* parent) : QWidget(parent), form_(form) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With no background of its own the overlay lets blocks and wires show through wherever
        // overlayPaint draws nothing.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        form_.overlayPaint(p);
    }

private:
    TForm3& form_;
};

namespace {

constexpr int kHelpContext = 1000;

// The wires' colours: $FF0000, $008000 and $0000FF as the platform's
// blue-green-red values.
const QColor kSegmentBlue(0, 0, 255);
const QColor kEditingGreen(0, 128, 0);
const QColor kArrowRed(255, 0, 0);
// The selection frame, the selection band and the mark of a port under the
// pointer: colours no wire or picture uses.
const QColor kSelectionBlue(0, 120, 215);
const QColor kPortMark(230, 120, 0);
constexpr int kSelectionMargin = 3;
constexpr int kFitMargin = 16;

MouseModifiers modifiersOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier)};
}

// The fraction is cut off before the offset is added: 13 at scale 0.75 with offset 10 is 9.75,
// then 9, then 19.
int truncScaled(int v, double scale, int offset) { return static_cast<int>(std::trunc(v * scale)) + offset; }

Qt::CursorShape shapeOf(EditorCursor c) { return c == EditorCursor::SizeAll ? Qt::SizeAllCursor : Qt::ArrowCursor; }

// Gives nothing for the two shapes the platform supplies itself; shapeOf covers those.
std::optional<ToolCursor> toolOf(EditorCursor c) {
    switch (c) {
        case EditorCursor::Kolben:
            return ToolCursor::KOLBEN;
        case EditorCursor::Schere:
            return ToolCursor::SCHERE;
        case EditorCursor::Messer:
            return ToolCursor::MESSER;
        case EditorCursor::KolbenA:
            return ToolCursor::KOLBENA;
        case EditorCursor::KolbenE:
            return ToolCursor::KOLBENE;
        case EditorCursor::MesserA:
            return ToolCursor::MESSERA;
        case EditorCursor::MesserE:
            return ToolCursor::MESSERE;
        case EditorCursor::Arrow:
        case EditorCursor::SizeAll:
            break;
    }
    return std::nullopt;
}

// Buttons other than left and right all count as the middle one, the back and forward buttons
// included.
MouseButton buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::LeftButton:
            return MouseButton::Left;
        default:
            return MouseButton::Middle;
    }
}

// Stands in until the program hands over its parameter dialog: nothing is
// edited.
class NoBlockEditor : public BlockEditor {
public:
    void EditBlock(MObject&) override {}
};

}  // namespace

// The order of the steps matters. updateSurfaceSize, which a resize during PlaceWindow can also
// reach, needs the surface and the overlay, and updateActions needs the menu actions, so
// newSurface and buildMenus come first. No block controls are made here; they wait for showEvent.
TForm3::TForm3(Diagram& diagram, Library& library, Settings& settings, Ui& ui, PictureCache& pictures, QWidget* parent)
    : QScrollArea(parent),
      core_(diagram, library, ui),
      diagram_(diagram),
      library_(library),
      settings_(settings),
      ui_(ui),
      pictures_(pictures) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    setObjectName(QStringLiteral("Form3"));
    // The person works in the worksheet and the palette by turns; the names
    // of blocks show in whichever of the two is not the active window.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    // The surface keeps the size that updateSurfaceSize gives it instead of following the
    // viewport.
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Base);

    newSurface();
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);

    core_.SetGridSize(8);
    // The same figures as the least size of MissingPictureBox.
    core_.Sizes().SetFallbackSize({48, 32});
    buildMenus();

    PlaceWindow(*this, settings_.ReadWorksheetPlacement());
    UpdateCaption();
    updateSurfaceSize();
    updateActions();
}

TForm3::~TForm3() {
    closeStaleInsides(true);
    // The placement in the settings is the top sheet's.
    if (!parentSheet_) settings_.WriteWorksheetPlacement(PlacementOf(*this));
}

// Wraps a core handler for use as a menu action. Without the applyFeedback after it, the handler's
// changes would not reach the screen until some later event.
std::function<void()> TForm3::command(void (Worksheet::*handler)()) {
    return [this, handler] {
        (core_.*handler)();
        applyFeedback();
    };
}

void TForm3::buildMenus() {
    form3Menu_ = new QMenu(QStringLiteral("&Arbeitsfläche"), this);
    form3Menu_->setObjectName(QStringLiteral("form3Menu"));
    aVerbinden_ = form3Menu_->addAction(QStringLiteral("&Verbinden"), this, command(&Worksheet::Verbinden1Click));
    aTrennen_ = form3Menu_->addAction(QStringLiteral("&Trennen"), this, command(&Worksheet::Trennen1Click));
    form3Menu_->addSeparator();
    aMoveAll_ = form3Menu_->addAction(QStringLiteral("&Platz schaffen"), this, command(&Worksheet::MoveAll1Click));
    // What comes after the window's own items: undo, the clipboard and zoom.
    form3Menu_->addSeparator();
    aUndo_ = form3Menu_->addAction(QStringLiteral("&Rückgängig"), this, &TForm3::Undo);
    aUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    aRedo_ = form3Menu_->addAction(QStringLiteral("&Wiederherstellen"), this, &TForm3::Redo);
    aRedo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    form3Menu_->addSeparator();
    aCopy_ = form3Menu_->addAction(QStringLiteral("&Kopieren"), this, &TForm3::CopyBlock);
    aCopy_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    aCut_ = form3Menu_->addAction(QStringLiteral("&Ausschneiden"), this, &TForm3::CutBlock);
    aCut_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    aPaste_ = form3Menu_->addAction(QStringLiteral("&Einfügen"), this, &TForm3::PasteBlock);
    aPaste_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    aDuplicate_ = form3Menu_->addAction(QStringLiteral("&Duplizieren"), this, &TForm3::DuplicateSelection);
    aDuplicate_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // In the worksheet the window's own key handler takes Delete (under X11
    // it carries a control character); the shortcut serves the main window,
    // whose menu bar holds this menu, as the other items' shortcuts do.
    aDelete_ = form3Menu_->addAction(QStringLiteral("&Löschen\tEntf"), this, &TForm3::DeleteSelection);
    aDelete_->setShortcut(QKeySequence(Qt::Key_Delete));
    aSelectAll_ = form3Menu_->addAction(QStringLiteral("Alles a&uswählen"), this, &TForm3::SelectAll);
    aSelectAll_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    form3Menu_->addSeparator();
    form3Menu_->addSeparator();
    aGroup_ = form3Menu_->addAction(QStringLiteral("Teilsystem &bilden"), this, &TForm3::GroupBlocks);
    aUngroup_ = form3Menu_->addAction(QStringLiteral("Te&ilsystem auflösen"), this, &TForm3::UngroupBlock);
    aOpen_ = form3Menu_->addAction(QStringLiteral("Teilsystem ö&ffnen"), this, &TForm3::OpenSubsystem);
    aSaveSubsystem_ = form3Menu_->addAction(QStringLiteral("Teilsystem speic&hern..."), this, &TForm3::SaveSubsystem);
    aPrintAll_ = form3Menu_->addAction(QStringLiteral("Alles dru&cken"), this, [this] {
        if (OnPrintAll) OnPrintAll();
    });
    form3Menu_->addSeparator();
    aZoomIn_ = form3Menu_->addAction(QStringLiteral("Ver&größern"), this, &TForm3::ZoomIn);
    aZoomIn_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    aZoomOut_ = form3Menu_->addAction(QStringLiteral("Verklei&nern"), this, &TForm3::ZoomOut);
    aZoomOut_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    aZoom100_ = form3Menu_->addAction(QStringLiteral("&Originalgröße"), this, [this] { SetZoomPercent(100); });
    aZoom100_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    aZoomFit_ = form3Menu_->addAction(QStringLiteral("Einpa&ssen"), this, &TForm3::ZoomToFit);
    aZoomFit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_9));
    // The shortcuts work in the worksheet window as well as in the menu bar
    // the program puts the menu into.
    for (QAction* a : {aUndo_, aRedo_, aCopy_, aCut_, aPaste_, aDuplicate_, aSelectAll_, aZoomIn_, aZoomOut_, aZoom100_,
                       aZoomFit_}) {
        addAction(a);
    }

    lineMenu_ = new QMenu(this);
    menuAfterClick_.setSingleShot(true);
    connect(&menuAfterClick_, &QTimer::timeout, this, &TForm3::openLineMenu);
    lineMenu_->setObjectName(QStringLiteral("LineMenu"));
    pVerbinden_ = lineMenu_->addAction(QStringLiteral("Verbinden"), this, command(&Worksheet::Verbinden1Click));
    pTrennen_ = lineMenu_->addAction(QStringLiteral("Trennen"), this, command(&Worksheet::Trennen1Click));
    lineMenu_->addSeparator();
    pVerschieben_ = lineMenu_->addAction(QStringLiteral("Verschieben"), this, command(&Worksheet::Verschieben1Click));
    pLoeschen_ = lineMenu_->addAction(QStringLiteral("Löschen"), this, command(&Worksheet::Loeschen1Click));
    pParametrisieren_ = lineMenu_->addAction(QStringLiteral("Parametrisieren"), this, [this] {
        NoBlockEditor none;
        core_.Parametrisieren1Click(blockEditor_ ? *blockEditor_ : static_cast<BlockEditor&>(none));
        // A name changed in the dialog shows on the block at once.
        if (auto n = core_.SelectedBlock()) {
            if (const MObject* b = diagram_.FindObject(*n)) {
                if (MTMImage* c = BlockControl(*n)) c->SetTitle(b->Name.str());
            }
        }
        applyFeedback();
    });
    // After the popup's own items, so theirs keep their places.
    lineMenu_->addSeparator();
    pGroup_ = lineMenu_->addAction(QStringLiteral("Teilsystem bilden"), this, &TForm3::GroupBlocks);
    pUngroup_ = lineMenu_->addAction(QStringLiteral("Teilsystem auflösen"), this, &TForm3::UngroupBlock);
    pOpen_ = lineMenu_->addAction(QStringLiteral("Öffnen"), this, &TForm3::OpenSubsystem);
    pSaveSubsystem_ = lineMenu_->addAction(QStringLiteral("Teilsystem speichern..."), this, &TForm3::SaveSubsystem);
    connect(lineMenu_, &QMenu::aboutToShow, this, [this] {
        const LineMenuState s = core_.LineMenuPopup();
        pVerbinden_->setEnabled(s.Verbinden);
        pTrennen_->setEnabled(s.Trennen);
        pVerschieben_->setEnabled(s.Verschieben);
        pLoeschen_->setEnabled(s.Loeschen);
        pParametrisieren_->setEnabled(s.Parametrisieren);
        pGroup_->setEnabled(canGroup());
        pUngroup_->setEnabled(canUngroup());
        pOpen_->setEnabled(canUngroup());
        pSaveSubsystem_->setEnabled(fileChooser_ && canUngroup());
    });
    connect(form3Menu_, &QMenu::aboutToShow, this, &TForm3::updateActions);
}

QPoint TForm3::SnapToGrid(QPoint p) const {
    // The qualified name picks the free function; without it the call would find this method.
    const WPoint s = tavo::SnapToGrid({p.x(), p.y()}, core_.GridSize());
    return {s.x, s.y};
}

MTMImage* TForm3::CreateBlockControl(int left, int top, std::int16_t number, std::int16_t type,
                                     const std::string& name) {
    // The pictures lie beside the present library file, which the person
    // may have changed since the window was shown.
    if (!building_) pictures_.SetFolderOf(settings_.ObjectDatabase());
    auto* c = new MTMImage(surface_);
    c->SetNum(number);
    c->SetTyp(type);
    c->SetTitle(name);
    const MRefObject* t = library_.FindRefObject(type);
    const MObject* block = diagram_.FindObject(number);
    const QPixmap drawn = block ? SubsystemPicture(*block) : QPixmap();
    if (!drawn.isNull()) {
        c->SetPicture(drawn, QString::fromStdString(name));
        if (!IsSubsystem(*block)) core_.Sizes().SetTypeSize(type, {drawn.width(), drawn.height()});
        t = nullptr;
    } else if (t) {
        c->SetPicture(pictures_.Picture(QString::fromStdString(t->BitmapFile.str())),
                      QString::fromStdString(t->Name.str()));
    } else {
        // The type is not in the present library: the block is kept and
        // shown as a box with its name, so saving does not lose it.
        c->SetPicture(QPixmap(), QString::fromStdString(name.empty() ? "?" : name));
    }
    if (t) core_.Sizes().SetTypeSize(type, {c->NaturalSize().width(), c->NaturalSize().height()});
    c->SetScale(core_.View().Scale());
    c->move(left, top);
    c->OnMouseDown = [this](MTMImage* b, Qt::MouseButton button, QPoint rel) { blockMouseDown(b, button, rel); };
    c->OnMouseMove = [this](MTMImage* b, QPoint rel) { blockMouseMove(b, rel); };
    c->OnMouseUp = [this](MTMImage* b, Qt::MouseButton button, QPoint rel) { blockMouseUp(b, button, rel); };
    // A Teilsystem opens once the click that made the double click is over,
    // so the sheet has finished with the press before its inside shows.
    c->OnDoubleClick = [this](MTMImage* b) { openOnRelease_ = b->Num(); };
    c->show();
    controls_.push_back(c);
    byNumber_[number] = c;
    if (!building_) overlay_->raise();
    return c;
}

// ToView gives viewport pixels, while a child of the surface is placed in surface pixels, so the
// scroll position is added back. With the view scrolled 100 to the right, a block seen at 20 lies
// at 120 on the surface.
void TForm3::placeControl(MTMImage* control, std::int16_t x, std::int16_t y) const {
    const WPoint v = core_.View().ToView(WPoint{x, y});
    control->move(v.x + core_.View().ScrollX(), v.y + core_.View().ScrollY());
}

void TForm3::BuildBlockControls() {
    FreeBlockControls();
    pictures_.SetFolderOf(settings_.ObjectDatabase());
    std::vector<std::string> missingTypes;
    // The overlay goes on top once, not once per block.
    building_ = true;
    for (const auto& block : diagram_.ObjectList()) {
        MTMImage* c = CreateBlockControl(0, 0, block->Number, block->RefNumber, block->Name.str());
        placeControl(c, block->X, block->Y);
        if (!library_.FindRefObject(block->RefNumber) && !IsSubsystem(*block) && !IsPortBlock(*block)) {
            missingTypes.push_back(block->Name.str() + " (Typ " + std::to_string(block->RefNumber) + ")");
        }
    }
    building_ = false;
    overlay_->raise();
    ReportMissingPictures(pictures_, ui_);
    if (!missingTypes.empty()) {
        std::string text =
            "Diese Objekte haben keinen Typ in der Objekt Bibliothek; sie bleiben erhalten und werden als "
            "Rahmen gezeigt:";
        for (const std::string& m : missingTypes) text += "\n" + m;
        ui_.message(MsgKind::Warning, "Warnung", text);
    }
}

// The scroll area must not hold a surface any more when this runs, since setWidget deletes the
// widget it replaces. FreeBlockControls takes the old one out first for that reason. The overlay
// is a child of the surface and goes with it.
void TForm3::newSurface() {
    surface_ = new WorkSurface(*this);
    overlay_ = new WorkOverlay(*this, surface_);
    setWidget(surface_);
}

void TForm3::FreeBlockControls() {
    for (MTMImage* c : controls_) {
        c->OnMouseDown = nullptr;
        c->OnMouseMove = nullptr;
        c->OnMouseUp = nullptr;
        c->OnDoubleClick = nullptr;
    }
    controls_.clear();
    byNumber_.clear();
    hidden_.clear();
    // Freeing the surface frees its block controls in one pass; one by one,
    // each would be looked up among thousands of siblings. The old surface
    // may be in the middle of an event, so it goes when the loop is back.
    QWidget* old = takeWidget();
    old->hide();
    old->deleteLater();
    newSurface();
    updateSurfaceSize();
}

void TForm3::syncBlockControls() {
    std::unordered_set<std::int16_t> present;
    for (const auto& block : diagram_.ObjectList()) {
        present.insert(block->Number);
        MTMImage* c = BlockControl(block->Number);
        if (!c || c->Typ() != block->RefNumber) {
            if (c) {
                std::erase(controls_, c);
                c->hide();
                c->deleteLater();
            }
            c = CreateBlockControl(0, 0, block->Number, block->RefNumber, block->Name.str());
        }
        placeControl(c, block->X, block->Y);
        if (c->Title() != block->Name.str()) c->SetTitle(block->Name.str());
        // Its name and ports are in the picture.
        const QPixmap drawn = SubsystemPicture(*block);
        if (!drawn.isNull()) c->SetPicture(drawn, QString::fromStdString(block->Name.str()));
    }
    std::vector<MTMImage*> kept;
    for (MTMImage* c : controls_) {
        if (present.count(c->Num())) {
            kept.push_back(c);
        } else {
            byNumber_.erase(c->Num());
            c->hide();
            c->OnMouseDown = nullptr;
            c->OnMouseMove = nullptr;
            c->OnMouseUp = nullptr;
            c->OnDoubleClick = nullptr;
            c->deleteLater();
        }
    }
    controls_.swap(kept);
    ReportMissingPictures(pictures_, ui_);
}

// Returns a copy of the list, but the pointers in it go stale once FreeBlockControls or
// syncBlockControls has removed their controls.
std::vector<MTMImage*> TForm3::BlockControls() const { return controls_; }

MTMImage* TForm3::BlockControl(std::int16_t number) const {
    const auto it = byNumber_.find(number);
    return it == byNumber_.end() ? nullptr : it->second;
}

QWidget* TForm3::Surface() const { return surface_; }

void TForm3::UpdateCaption() {
    QString caption =
        QStringLiteral("Arbeitsoberfläche - ") + (parentSheet_ ? path_ : QString::fromStdString(settings_.LastFile()));
    // The zoom shows after the file name whenever it is not the pictures'
    // own size.
    if (ZoomPercent() != 100) caption += QStringLiteral(" (%1 %)").arg(ZoomPercent());
    if (caption == windowTitle()) return;
    setWindowTitle(caption);
    emit CaptionChanged(caption);
}

void TForm3::MarkSaved() {
    core_.MarkSaved();
    applyFeedback();
}

void TForm3::ResetHistory() {
    core_.ResetHistory();
    applyFeedback();
}

bool TForm3::FormCloseQuery() { return core_.FormCloseQuery(); }

QSize TForm3::ScrollRange() const {
    const WSize s = core_.ScrollRange();
    return {s.width, s.height};
}

// --- drawing ---

void TForm3::DrawSegment(QPainter& painter, int x1, int y1, int x2, int y2, bool editing) const {
    // Half the side of the corner square: 2 at scale 1, and 0 below scale 0.5, where the squares
    // are left out.
    const int h = static_cast<int>(std::trunc(2.0 * DrawScaleY));
    painter.setBrush(editing ? kEditingGreen : kSegmentBlue);
    painter.drawLine(x1, y1, x2, y2);
    // The platform's rectangle covers left..right-1: a square of 2h pixels,
    // outlined by the pen and filled with the brush.
    if (h > 0) {
        // The width is 2h - 1 because drawRect with a one-pixel pen covers one pixel more: h = 2
        // gives four pixels, from x1 - 2 to x1 + 1.
        painter.drawRect(x1 - h, y1 - h, 2 * h - 1, 2 * h - 1);
        // A finished segment leaves its end to the starting square of the next one or to the
        // arrowhead. The one being edited has neither, so it marks both ends itself.
        if (editing) painter.drawRect(x2 - h, y2 - h, 2 * h - 1, 2 * h - 1);
    }
}

// The tip lies on the end point and the base h pixels back. Any difference in x makes the arrow
// horizontal; y is looked at only when x1 equals x2, and a segment without length points up. At
// scale 1, a segment from (0, 0) to (40, 0) has its base corners at (35, -5) and (35, 5).
void TForm3::DrawArrow(QPainter& painter, int x1, int y1, int x2, int y2) const {
    const int h = static_cast<int>(std::trunc(5.0 * DrawScaleY));
    painter.setBrush(kArrowRed);
    QPoint a, b;
    if (x1 < x2) {
        a = {x2 - h, y2 - h};
        b = {x2 - h, y2 + h};
    } else if (x1 > x2) {
        a = {x2 + h, y2 - h};
        b = {x2 + h, y2 + h};
    } else if (y1 < y2) {
        a = {x2 - h, y2 - h};
        b = {x2 + h, y2 - h};
    } else {
        a = {x2 - h, y2 + h};
        b = {x2 + h, y2 + h};
    }
    const QPoint tri[3] = {{x2, y2}, a, b};
    painter.drawPolygon(tri, 3);
}

// Works with whatever DrawScale and DrawOffset fields are set at the time, so the caller sets them
// first, as surfacePaint does. The caller's pen keeps its width; only its colour is changed.
void TForm3::DrawWires(QPainter& painter) const {
    QPen pen = painter.pen();
    pen.setColor(Qt::black);
    painter.setPen(pen);
    // Painting only what a partial repaint asks for keeps a block move cheap
    // on a large diagram; a painter without a clip draws everything.
    const bool clipped = painter.hasClipping();
    const QRect clip = clipped ? painter.clipBoundingRect().toAlignedRect() : QRect();
    // How far the drawing reaches beyond a segment's end points. The arrowhead, 5 units, reaches
    // further than the corner squares, 2 units, and the pen is added: 7 pixels at scale 1 with a
    // one-pixel pen. A smaller margin would leave cut-off heads after partial repaints.
    const int margin = static_cast<int>(std::trunc(5.0 * std::max(DrawScaleX, DrawScaleY))) + pen.width() + 1;
    for (const auto& wire : diagram_.ConnectionList()) {
        const auto& segs = wire->Segments;
        for (const MGraCon& s : segs) {
            const int x1 = truncScaled(s.X1, DrawScaleX, DrawOffsetX), y1 = truncScaled(s.Y1, DrawScaleY, DrawOffsetY);
            const int x2 = truncScaled(s.X2, DrawScaleX, DrawOffsetX), y2 = truncScaled(s.Y2, DrawScaleY, DrawOffsetY);
            if (clipped) {
                const QRect bounds =
                    QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                        .adjusted(-margin, -margin, margin, margin);
                // This skips the line and its square only. The arrowhead below is drawn in any
                // case and cut by the painter's clip.
                if (!bounds.intersects(clip)) continue;
            }
            DrawSegment(painter, x1, y1, x2, y2, false);
        }
        // The wire still being drawn has no arrowhead yet: its last segment
        // ends where the pointer will click next.
        if (!segs.empty() && wire.get() != core_.CurrentWire()) {
            const MGraCon& s = segs.back();
            DrawArrow(painter, truncScaled(s.X1, DrawScaleX, DrawOffsetX), truncScaled(s.Y1, DrawScaleY, DrawOffsetY),
                      truncScaled(s.X2, DrawScaleX, DrawOffsetX), truncScaled(s.Y2, DrawScaleY, DrawOffsetY));
        }
    }
}

void TForm3::surfacePaint(QPainter& painter, const QRect& area) const {
    painter.fillRect(area, Qt::white);
    // DrawWires reads this clip to decide which segments it can leave out.
    painter.setClipRect(area);
    // The screen's scale fields are the zoom; a printout sets its own.
    TForm3& self = const_cast<TForm3&>(*this);
    // Kept and put back at the end, so a scale and offset set by someone else outlast a screen
    // repaint.
    const double sx = DrawScaleX, sy = DrawScaleY;
    const std::int16_t ox = DrawOffsetX, oy = DrawOffsetY;
    self.DrawScaleX = self.DrawScaleY = core_.View().Scale();
    // No offset is needed, because scrolling moves the whole surface widget and not the drawing on
    // it.
    self.DrawOffsetX = self.DrawOffsetY = 0;
    // The pen is at least one pixel wide: scale 2.5 gives 2, and scale 0.5 would give 0 without
    // the lower limit.
    painter.setPen(QPen(Qt::black, std::max(1, static_cast<int>(std::trunc(core_.View().Scale())))));
    DrawWires(painter);
    self.DrawScaleX = sx;
    self.DrawScaleY = sy;
    self.DrawOffsetX = ox;
    self.DrawOffsetY = oy;
}

void TForm3::overlayPaint(QPainter& painter) const {
    const EditorOverlay o = core_.Overlay();
    const double scale = core_.View().Scale();
    auto at = [scale](int v) { return static_cast<int>(std::trunc(v * scale)); };
    if (o.Rubber) {
        TForm3& self = const_cast<TForm3&>(*this);
        const double sy = DrawScaleY;
        self.DrawScaleY = scale;
        painter.setPen(QPen(Qt::black, std::max(1, static_cast<int>(std::trunc(scale)))));
        DrawSegment(painter, at(o.Rubber->From.x), at(o.Rubber->From.y), at(o.Rubber->To.x), at(o.Rubber->To.y), true);
        self.DrawScaleY = sy;
    }
    auto shown = [&](const WRect& r, int margin) {
        return QRect(QPoint(at(r.left) - margin, at(r.top) - margin),
                     QPoint(at(r.right) - 1 + margin, at(r.bottom) - 1 + margin));
    };
    painter.setBrush(Qt::NoBrush);
    // The wires between selected blocks belong to the selection (they are
    // copied, moved and deleted with it): drawn over in its colour.
    if (core_.EditMode() == EditState::esIdle) {
        painter.setPen(QPen(kSelectionBlue, 2));
        for (const MLogCon* w : core_.SelectedWires()) {
            for (const MGraCon& g : w->Segments) painter.drawLine(at(g.X1), at(g.Y1), at(g.X2), at(g.Y2));
        }
    }
    // Around the picture, not over it, so the block's name stays readable.
    painter.setPen(QPen(kSelectionBlue, 2));
    for (const WRect& r : o.SelectionFrames) painter.drawRect(shown(r, kSelectionMargin - 1));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (const WRect& r : o.MoveFrames) painter.drawRect(shown(r, 0));
    if (o.MoveFrames.empty() && o.MoveFrame && !o.MoveFrame->isEmpty()) painter.drawRect(shown(*o.MoveFrame, 0));
    if (o.Band) {
        painter.setPen(QPen(kSelectionBlue, 1, Qt::DashLine));
        QColor fill = kSelectionBlue;
        fill.setAlpha(40);
        painter.setBrush(fill);
        painter.drawRect(shown(*o.Band, 0));
        painter.setBrush(Qt::NoBrush);
    }
    if (o.PortMark) {
        const int r = std::max(3, static_cast<int>(std::lround(4 * scale)));
        painter.setPen(QPen(kPortMark, 2));
        painter.drawRect(QRect(at(o.PortMark->x) - r, at(o.PortMark->y) - r, 2 * r, 2 * r));
    }
}

// --- events ---

WPoint TForm3::toWorksheet(QPoint surface) const {
    // ToWorksheet counts from the viewport, so the scroll position is taken off first, the reverse
    // of placeControl.
    return core_.View().ToWorksheet(surface.x() - core_.View().ScrollX(), surface.y() - core_.View().ScrollY());
}

QRect TForm3::toSurface(const WRect& r) const {
    const WRect v = core_.View().ToView(r);
    // The right and bottom edges are taken as lying just outside, while a QRect made from two
    // points includes the second one. Left 10 and right 20 therefore cover pixels 10 to 19.
    return QRect(QPoint(v.left, v.top), QPoint(v.right - 1, v.bottom - 1))
        .translated(core_.View().ScrollX(), core_.View().ScrollY());
}

void TForm3::surfaceMouseDown(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    setFocus(Qt::MouseFocusReason);
    core_.MouseDown(at.x() - core_.View().ScrollX(), at.y() - core_.View().ScrollY(), buttonOf(button),
                    modifiersOf(mods));
    applyFeedback();
}

void TForm3::surfaceMouseMove(QPoint at) {
    core_.MouseMove(at.x() - core_.View().ScrollX(), at.y() - core_.View().ScrollY());
    applyFeedback();
}

void TForm3::surfaceMouseUp(QPoint at, Qt::MouseButton button) {
    core_.MouseUp(at.x() - core_.View().ScrollX(), at.y() - core_.View().ScrollY(), buttonOf(button));
    applyFeedback();
}

void TForm3::surfaceDoubleClick() {
    if (OnBringMainToFront) OnBringMainToFront();
}

// A block's events go to the core as the surface's: it finds the block, or
// the port at the block's edge, itself. During a drag the pressed block may
// be hidden or the pointer far from it; the position still counts.
void TForm3::blockMouseDown(MTMImage* block, Qt::MouseButton button, QPoint rel) {
    surfaceMouseDown(block->pos() + rel, button, block->PressModifiers());
}

void TForm3::blockMouseMove(MTMImage* block, QPoint rel) { surfaceMouseMove(block->pos() + rel); }

void TForm3::blockMouseUp(MTMImage* block, Qt::MouseButton button, QPoint rel) {
    surfaceMouseUp(block->pos() + rel, button);
    const std::optional<std::int16_t> open = std::exchange(openOnRelease_, std::nullopt);
    // Only a double click that left the sheet as it was: not one that
    // ended a wire or a move.
    if (open && button == Qt::LeftButton && core_.EditMode() == EditState::esIdle) {
        menuAfterClick_.stop();
        openInside(*open);
    }
}

bool TForm3::acceptsDrag(const QMimeData* data) const {
    return data &&
           (data->hasFormat(QLatin1String(kBlockTypeMime)) || data->hasFormat(QLatin1String(kSubsystemFileMime)));
}

void TForm3::drop(const QMimeData* data, QPoint at) {
    if (data->hasFormat(QLatin1String(kSubsystemFileMime))) {
        const std::string file = data->data(QLatin1String(kSubsystemFileMime)).toStdString();
        core_.PlaceSubsystem(file, at.x() - core_.View().ScrollX(), at.y() - core_.View().ScrollY(), depth_,
                             enclosingNames());
        applyFeedback();
        return;
    }
    bool ok = false;
    const int type = QString::fromLatin1(data->data(QLatin1String(kBlockTypeMime))).toInt(&ok);
    if (!ok) return;
    core_.FormDragDrop(type, at.x() - core_.View().ScrollX(), at.y() - core_.View().ScrollY());
    applyFeedback();
}

void TForm3::applyFeedback() {
    if (orphaned_) return;
    // An undo or a new step may have taken a Teilsystem away with its inside.
    closeStaleInsides(false);
    const EditorFeedback fb = core_.TakeFeedback();
    // A step that adds or takes blocks names only their rectangles.
    const bool blocksChanged = controls_.size() != diagram_.ObjectList().size();
    // A hidden window has no controls; showing it builds them afresh.
    if (isVisible() && (fb.RepaintAll || blocksChanged)) {
        syncBlockControls();
        updateSurfaceSize();
    }
    // Through the overlay: repainting the surface alone would leave out the
    // parts under the (opaque) block pictures, and with them the rubber band
    // and the frame drawn over those.
    if (fb.RepaintAll) {
        overlay_->update();
    } else {
        // The frames and the port mark keep their width in view pixels at
        // any zoom; the margin covers them.
        for (const WRect& r : fb.Repaint) overlay_->update(toSurface(r).adjusted(-6, -6, 6, 6));
    }
    // The blocks being moved are hidden; their frames stand in for them.
    std::vector<QPointer<MTMImage>> shouldHide;
    for (const std::int16_t n : core_.HiddenBlocks()) {
        if (MTMImage* c = BlockControl(n)) shouldHide.emplace_back(c);
    }
    // A hidden widget loses the pointer it was pressed on, and with it the
    // moves and the release of the drag: the surface holds the pointer for
    // as long as a button is down on a drag or a move.
    const bool holdPointer =
        isVisible() && (core_.Dragging() || (!shouldHide.empty() && QApplication::mouseButtons() != Qt::NoButton));
    if (holdPointer && QWidget::mouseGrabber() != surface_) {
        surface_->grabMouse();
    } else if (!holdPointer && QWidget::mouseGrabber() == surface_) {
        surface_->releaseMouse();
    }
    if (hidden_ != shouldHide) {
        for (const QPointer<MTMImage>& c : hidden_) {
            if (c) c->show();
        }
        hidden_ = shouldHide;
        for (const QPointer<MTMImage>& c : hidden_) {
            if (c) c->hide();
        }
    }
    const EditorCursor c = core_.Cursor();
    const QCursor cursor = toolOf(c) ? LoadToolCursor(*toolOf(c)) : QCursor(shapeOf(c));
    surface_->setCursor(cursor);

    if (core_.Modified() != lastModified_) {
        lastModified_ = core_.Modified();
        emit ModifiedChanged(lastModified_);
    }
    if (core_.SelectedBlock() != lastSelected_ || core_.Selection().Numbers() != selectedShown_) {
        lastSelected_ = core_.SelectedBlock();
        selectedShown_ = core_.Selection().Numbers();
        emit SelectionChanged();
    }
    const QString hint = StatusHint();
    if (hint != lastHint_) {
        lastHint_ = hint;
        emit StatusHintChanged(hint);
    }
    updateActions();
    const std::pair<std::size_t, std::size_t> history{core_.History().UndoCount(), core_.History().RedoCount()};
    if (history != lastHistory_) {
        lastHistory_ = history;
        emit DiagramEdited();
    }
    if (fb.OpenLineMenu) {
        const std::optional<std::int16_t> n = core_.SelectedBlock();
        const MObject* block = n ? diagram_.FindObject(*n) : nullptr;
        if (block && IsSubsystem(*block))
            menuAfterClick_.start(QApplication::doubleClickInterval());
        else
            openLineMenu();
    }
}

void TForm3::openLineMenu() { lineMenu_->popup(QCursor::pos()); }

void TForm3::updateActions() {
    aUndo_->setEnabled(core_.CanUndo());
    aRedo_->setEnabled(core_.CanRedo());
    aUndo_->setToolTip(QString::fromStdString(core_.UndoLabel()));
    aRedo_->setToolTip(QString::fromStdString(core_.RedoLabel()));
    aUndo_->setText(QString::fromStdString(UndoItemText(core_.CanUndo() ? core_.UndoLabel() : std::string())));
    aRedo_->setText(QString::fromStdString(RedoItemText(core_.CanRedo() ? core_.RedoLabel() : std::string())));
    aCopy_->setEnabled(core_.CanCopy());
    aCut_->setEnabled(core_.CanCopy());
    aDuplicate_->setEnabled(core_.CanCopy());
    aDelete_->setEnabled(core_.CanCopy());
    aSelectAll_->setEnabled(core_.EditMode() == EditState::esIdle && !diagram_.ObjectList().empty());
    aZoomIn_->setEnabled(ZoomPercent() < kZoomMaxPercent);
    aZoomOut_->setEnabled(ZoomPercent() > kZoomMinPercent);
    aGroup_->setEnabled(canGroup());
    aUngroup_->setEnabled(canUngroup());
    aOpen_->setEnabled(canUngroup());
    aSaveSubsystem_->setEnabled(fileChooser_ && canUngroup());
}

void TForm3::updateSurfaceSize() {
    const WSize range = core_.View().ToView(core_.ScrollRange());
    const QSize view = viewport()->size();
    // The surface is at least as large as the viewport, so clicks and drops beside a small diagram
    // still land on it: a range 300 wide in a viewport of 800 gives 800.
    const QSize size(std::max(range.width, view.width()), std::max(range.height, view.height()));
    if (surface_->size() != size) surface_->resize(size);
    // No layout ties the overlay to the surface, so its size has to be set along with it.
    overlay_->setGeometry(surface_->rect());
}

void TForm3::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. The controls were not freed then and need no rebuilding.
    if (event->spontaneous()) return;
    BuildBlockControls();
    UpdateCaption();
    core_.FormShow();
    applyFeedback();
    // Needed although applyFeedback may just have done it, since that resizes only on a full
    // repaint or when the number of blocks differs.
    updateSurfaceSize();
    surface_->update();
}

void TForm3::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    if (event->spontaneous() || orphaned_) return;
    // The diagram may be replaced while the sheet is hidden.
    if (!parentSheet_) closeStaleInsides(true);
    core_.FormHide();
    core_.TakeFeedback();
    // A drag ends with the window; its surface must not keep the pointer.
    if (QWidget::mouseGrabber() == surface_) surface_->releaseMouse();
    FreeBlockControls();
}

// The worksheet asks for no close box, but some window managers give it
// one. Closing it there hides it, as "Arbeitsfläche" in the window menu
// does: the diagram stays, and the program's own end asks about unsaved
// changes.
void TForm3::closeEvent(QCloseEvent* event) {
    // An inside is saved with the file of the top sheet; its window goes.
    if (parentSheet_ || orphaned_) {
        if (!orphaned_) {
            core_.FormClose();
            FreeBlockControls();
        }
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

void TForm3::keyPressEvent(QKeyEvent* event) {
    // By key code: the platform's Delete key carries a control character.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        core_.KeyDown(EditorKey::Delete);
        applyFeedback();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        if (OnHelp) OnHelp(kHelpContext);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        core_.KeyDown(EditorKey::Escape);
        applyFeedback();
        return;
    }
    // The arrow keys move the selection; without one they scroll.
    if (event->modifiers() == Qt::NoModifier && !core_.Selection().Empty()) {
        std::optional<EditorKey> arrow;
        switch (event->key()) {
            case Qt::Key_Left:
                arrow = EditorKey::Left;
                break;
            case Qt::Key_Right:
                arrow = EditorKey::Right;
                break;
            case Qt::Key_Up:
                arrow = EditorKey::Up;
                break;
            case Qt::Key_Down:
                arrow = EditorKey::Down;
                break;
            default:
                break;
        }
        if (arrow) {
            core_.KeyDown(*arrow);
            applyFeedback();
            return;
        }
    }
    QScrollArea::keyPressEvent(event);
}

void TForm3::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    const int steps = event->angleDelta().y();
    if (steps == 0) return;
    // Keep the worksheet point under the pointer where it is.
    const QPoint inViewport = viewport()->mapFromGlobal(event->globalPosition().toPoint());
    zoomKeeping(NextZoomStep(ZoomPercent(), steps > 0 ? 1 : -1), inViewport);
    event->accept();
}

void TForm3::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    // The view's scroll position must match the bars at all times, because toWorksheet, toSurface,
    // placeControl and drop all add it or take it off.
    core_.View().SetScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TForm3::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    updateSurfaceSize();
}

// --- zoom ---

void TForm3::SetZoomPercent(int percent) { zoomKeeping(percent, viewport()->rect().center()); }

void TForm3::zoomKeeping(int percent, QPoint keep) {
    const int z = ClampZoom(percent);
    const int old = ZoomPercent();
    if (z == old) return;
    const WPoint before{core_.View().ScrollX(), core_.View().ScrollY()};
    core_.View().SetZoomPercent(z);
    updateSurfaceSize();
    for (MTMImage* c : controls_) {
        c->SetScale(core_.View().Scale());
        if (const MObject* b = diagram_.FindObject(c->Num())) placeControl(c, b->X, b->Y);
    }
    const WPoint scroll = ScrollAfterZoom(before, keep.x(), keep.y(), old, z);
    horizontalScrollBar()->setValue(scroll.x);
    verticalScrollBar()->setValue(scroll.y);
    core_.View().SetScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    surface_->update();
    UpdateCaption();
    updateActions();
}

void TForm3::ZoomToFit() {
    const WRect bounds = DiagramBounds(diagram_, core_.Sizes());
    if (bounds.isEmpty()) {
        SetZoomPercent(100);
        return;
    }
    const QSize view = viewport()->size();
    const int z = FitZoomPercent(bounds, {view.width(), view.height()}, kFitMargin);
    const WPoint corner{bounds.left - kFitMargin, bounds.top - kFitMargin};
    zoomKeeping(z, viewport()->rect().center());
    const WPoint scroll = ScrollKeeping(corner, 0, 0, z);
    horizontalScrollBar()->setValue(scroll.x);
    verticalScrollBar()->setValue(scroll.y);
    core_.View().SetScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TForm3::ZoomIn() { SetZoomPercent(NextZoomStep(ZoomPercent(), 1)); }

void TForm3::ZoomOut() { SetZoomPercent(NextZoomStep(ZoomPercent(), -1)); }

// --- undo and clipboard ---

// --- subsystems ---

bool TForm3::canGroup() const {
    return !core_.RunActive() && (!core_.Selection().Empty() || core_.SelectedBlock().has_value());
}

bool TForm3::canUngroup() const {
    const std::optional<std::int16_t> n = core_.SelectedBlock();
    const MObject* block = n ? diagram_.FindObject(*n) : nullptr;
    return !core_.RunActive() && block && IsSubsystem(*block);
}

void TForm3::SaveSubsystem() {
    const std::optional<std::int16_t> n = core_.SelectedBlock();
    const MObject* block = n ? diagram_.FindObject(*n) : nullptr;
    if (!fileChooser_ || !block || !IsSubsystem(*block)) return;
    const std::string folder = settings_.SubsystemPath();
    // A folder that cannot be made is no reason to refuse: the dialog then
    // starts where it can, and the person picks another.
    MakeSubsystemFolder(folder);
    FileDialogRequest request;
    request.Title = "Teilsystem speichern";
    request.Folder = folder;
    request.FileName = (std::filesystem::path(folder) / (block->Name.str() + ".SIM")).string();
    request.Filters = {{"Simulation [*.SIM]", {"*.SIM"}}};
    const std::optional<std::string> chosen = fileChooser_->ChooseSave(request);
    if (!chosen) return;
    std::string file = *chosen;
    if (FileExtension(file).empty()) file += ".SIM";
    try {
        std::error_code ec;
        if (std::filesystem::is_directory(file, ec)) throw IoError(IoErrorCode::AccessDenied);
        // The dialog may have been open a while: the block is looked up again.
        const MObject* saved = diagram_.FindObject(*n);
        if (!saved) return;
        SaveSubsystemFile(*saved, file);
    } catch (const IoError& e) {
        ui_.message(MsgKind::Error, "TAVO", SaveFailedText(e.what(), file));
        return;
    }
    if (OnSubsystemSaved) OnSubsystemSaved(std::filesystem::path(file).parent_path().string());
}

void TForm3::GroupBlocks() {
    core_.GroupSelection(depth_, enclosingNames());
    applyFeedback();
}

void TForm3::UngroupBlock() {
    core_.UngroupSelection();
    applyFeedback();
}

QString TForm3::sheetTitle() const {
    if (parentSheet_) return path_;
    const QString file = QString::fromStdString(settings_.LastFile());
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? file : file.mid(slash + 1);
}

std::vector<std::string> TForm3::enclosingNames() const {
    if (parentSheet_) {
        std::vector<std::string> names = parentSheet_->enclosingNames();
        if (const MObject* block = parentSheet_->diagram_.FindObject(insideOf_)) names.push_back(block->Name.str());
        return names;
    }
    // The top sheet's file, by the name a subsystem file gives its block.
    return {SubsystemName(settings_.LastFile())};
}

namespace {

void collectSheets(Diagram& sheet, const QString& path, std::vector<std::pair<QString, Diagram*>>& sheets) {
    for (const auto& block : sheet.ObjectList()) {
        Diagram* inside = block->Inside.Find();
        if (!IsSubsystem(*block) || !inside) continue;
        const QString title = path + QStringLiteral(" / ") + QString::fromStdString(block->Name.str());
        sheets.emplace_back(title, inside);
        collectSheets(*inside, title, sheets);
    }
}

}  // namespace

std::vector<std::pair<QString, Diagram*>> TForm3::SubsystemSheets() {
    std::vector<std::pair<QString, Diagram*>> sheets;
    collectSheets(diagram_, sheetTitle(), sheets);
    return sheets;
}

std::unique_ptr<TForm3> TForm3::HiddenSheet(Diagram& inside, const QString& path) {
    auto w = std::make_unique<TForm3>(inside, library_, settings_, ui_, pictures_, nullptr);
    // Not an inside window of this sheet, but like one it leaves the
    // settings' placement alone.
    w->parentSheet_ = this;
    w->insideDiagram_ = &inside;
    w->path_ = path;
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize(size());
    w->UpdateCaption();
    return w;
}

std::vector<TForm3*> TForm3::InsideWindows() const {
    std::vector<TForm3*> windows;
    for (const QPointer<TForm3>& w : insides_) {
        if (w && !w->orphaned_) windows.push_back(w.data());
    }
    return windows;
}

void TForm3::closeStaleInsides(bool all) {
    std::vector<QPointer<TForm3>> kept;
    for (const QPointer<TForm3>& w : insides_) {
        if (!w || w->orphaned_) continue;
        const MObject* block = all ? nullptr : diagram_.FindObject(w->insideOf_);
        if (block && IsSubsystem(*block) && block->Inside.Find() == w->insideDiagram_) {
            kept.push_back(w);
            continue;
        }
        // Its diagram is gone or going: it must not be reached again.
        w->closeStaleInsides(true);
        w->orphaned_ = true;
        w->hide();
        w->deleteLater();
    }
    insides_.swap(kept);
}

void TForm3::OpenSubsystem() {
    if (const std::optional<std::int16_t> n = core_.SelectedBlock()) openInside(*n);
}

void TForm3::SetRunActive(bool active) {
    core_.SetRunActive(active);
    for (const QPointer<TForm3>& w : insides_) {
        if (w) w->SetRunActive(active);
    }
}

void TForm3::openInside(std::int16_t number) {
    MObject* block = diagram_.FindObject(number);
    if (!block || !IsSubsystem(*block)) return;
    for (const QPointer<TForm3>& w : insides_) {
        if (w && !w->orphaned_ && w->insideOf_ == number) {
            w->show();
            w->raise();
            w->activateWindow();
            return;
        }
    }
    auto* w = new TForm3(block->Inside.Get(), library_, settings_, ui_, pictures_, nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->parentSheet_ = this;
    w->insideOf_ = number;
    w->insideDiagram_ = block->Inside.Find();
    w->depth_ = depth_ + 1;
    w->core_.SetRunActive(core_.RunActive());
    w->path_ = sheetTitle() + QStringLiteral(" / ") + QString::fromStdString(block->Name.str());
    w->SetBlockEditor(blockEditor_);
    w->SetFileChooser(fileChooser_);
    w->OnSubsystemSaved = OnSubsystemSaved;
    w->OnHelp = OnHelp;
    w->OnPrintSheet = OnPrintSheet;
    if (OnPrintSheet) {
        auto* print = new QAction(QStringLiteral("Arbeitsfläche &drucken"), w);
        print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        print->setShortcutContext(Qt::WindowShortcut);
        connect(print, &QAction::triggered, w, [w] {
            // A half-drawn wire is no part of the sheet to print.
            if (w->core_.EditMode() != EditState::esIdle) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(w, &escape);
            }
            if (w->OnPrintSheet) w->OnPrintSheet(*w);
        });
        w->addAction(print);
    }
    QPointer<TForm3> inside(w);
    connect(w, &TForm3::DiagramEdited, this, [this, number, inside] {
        if (orphaned_) return;
        core_.SubsystemChanged(number);
        applyFeedback();
        // Port blocks may have been numbered anew.
        if (inside && !inside->orphaned_) {
            inside->syncBlockControls();
            inside->overlay_->update();
        }
        // The sheet above learns of it too: its file has changed.
        if (parentSheet_) emit DiagramEdited();
    });
    insides_.push_back(inside);
    w->resize(size());
    w->move(pos() + QPoint(40, 40));
    w->UpdateCaption();
    w->show();
    w->raise();
}

void TForm3::Undo() {
    core_.Undo();
    applyFeedback();
}

void TForm3::Redo() {
    core_.Redo();
    applyFeedback();
}

namespace {

// The block under its private type for another worksheet, and as plain
// text for anything else.
void putOnClipboard(const std::string& text) {
    auto* data = new QMimeData;
    data->setData(QLatin1String(kBlockClipboardMime), QByteArray::fromStdString(text));
    data->setText(QString::fromStdString(text));
    // The clipboard takes ownership of data.
    QApplication::clipboard()->setMimeData(data);
}

}  // namespace

void TForm3::DeleteSelection() {
    core_.DeleteSelection();
    applyFeedback();
}

void TForm3::DuplicateSelection() {
    const bool placed = core_.DuplicateSelection(depth_, enclosingNames());
    applyFeedback();
    if (placed) showSelection();
}

// A copy placed beside an original out of view would otherwise look as if
// nothing had happened.
void TForm3::showSelection() {
    QRect shown;
    for (const WRect& r : core_.Overlay().SelectionFrames) shown |= toSurface(r);
    if (shown.isEmpty()) return;
    // A group larger than the view shows its top-left corner.
    ensureVisible(shown.right(), shown.bottom(), kFitMargin, kFitMargin);
    ensureVisible(shown.left(), shown.top(), kFitMargin, kFitMargin);
}

void TForm3::SelectAll() {
    core_.SelectAll();
    applyFeedback();
}

void TForm3::CopyBlock() {
    // When the core returns no text, the clipboard keeps what it held.
    if (const std::optional<std::string> text = core_.Copy()) putOnClipboard(*text);
}

void TForm3::CutBlock() {
    if (const std::optional<std::string> text = core_.Cut()) putOnClipboard(*text);
    applyFeedback();
}

void TForm3::PasteBlock() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return;
    std::string text;
    if (data->hasFormat(QLatin1String(kBlockClipboardMime))) {
        text = data->data(QLatin1String(kBlockClipboardMime)).toStdString();
    } else if (data->hasText()) {
        text = data->text().toStdString();
    } else {
        return;
    }
    std::optional<WPoint> pointer;
    const QPoint inViewport = viewport()->mapFromGlobal(QCursor::pos());
    if (isVisible() && viewport()->rect().contains(inViewport)) pointer = WPoint{inViewport.x(), inViewport.y()};
    const bool placed = core_.Paste(text, pointer, depth_, enclosingNames());
    applyFeedback();
    if (placed) showSelection();
}

}  // namespace tavo
