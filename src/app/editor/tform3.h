// TForm3: the worksheet window. It shows the open diagram (one MTMImage per
// block, the wires drawn on the surface beneath them) and forwards every
// mouse press, move, drop, key and menu command to the editing core, which
// decides; the window repaints what the core names and shows its cursor.
//
// How the program drives it:
// - Create it after the main window; SetBlockEditor with the parameter
//   dialog; put form3Menu() into the menu bar; set OnBringMainToFront and
//   OnHelp; connect ModifiedChanged, CaptionChanged, SelectionChanged and
//   StatusHintChanged (the line for the main window's status line).
//   SetGridSize with the setup's grid.
// - Before a new or opened diagram replaces this one: FormCloseQuery(), then
//   hide(); replace the diagram; ResetHistory(); show() (which rebuilds the
//   block controls from ObjectList and the caption).
// - After a save: MarkSaved(), and UpdateCaption() when the name changed.
// - While a run lasts: SetRunActive(true), false at its end.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/editor/worksheet.h"

class QAction;
class QMimeData;
class QPainter;

namespace tavo {

class Diagram;
class Library;
class MTMImage;
class PictureCache;
class FileChooser;
class Settings;
class Ui;
class WorkSurface;
class WorkOverlay;

// Private MIME type of a block on the system clipboard; the block's lines of
// the simulation file go beside it as plain text.
inline constexpr const char* kBlockClipboardMime = "application/x-tavo-block";

class TForm3 : public QScrollArea {
    Q_OBJECT

public:
    // Reads the window's placement from the settings. Everything is borrowed
    // and must outlive the window; `pictures` is shared with the palette and
    // follows the settings' ObjectDatabase each time the window is shown.
    TForm3(Diagram& diagram, Library& library, Settings& settings, Ui& ui, PictureCache& pictures,
           QWidget* parent = nullptr);
    // Writes the placement back.
    ~TForm3() override;

    // The editing core behind the window (undo history, run flag, ...).
    Worksheet& Core() { return core_; }
    const Worksheet& Core() const { return core_; }

    // The parameter dialog "Parametrisieren" opens; the program sets it.
    void SetBlockEditor(BlockEditor* editor) { blockEditor_ = editor; }
    // The file dialog "Teilsystem speichern..." asks with; without one the
    // item stays disabled.
    void SetFileChooser(FileChooser* chooser) { fileChooser_ = chooser; }
    // Called with the folder a Teilsystem was saved into.
    std::function<void(const std::string&)> OnSubsystemSaved;
    // Called on a double click on the empty worksheet: bring the main window
    // to the front.
    std::function<void()> OnBringMainToFront;
    // Called with the window's help context (1000) when F1 is pressed.
    std::function<void(int)> OnHelp;

    // The menu "&Arbeitsfläche" for the program's menu bar, and the popup.
    QMenu* form3Menu() const { return form3Menu_; }
    QMenu* LineMenu() const { return lineMenu_; }

    // --- the worksheet's operations ---
    std::int16_t GridSize() const { return static_cast<std::int16_t>(core_.GridSize()); }
    void SetGridSize(int gridSize) { core_.SetGridSize(gridSize); }
    QPoint SnapToGrid(QPoint p) const;
    // Makes and shows the control of one block at (left, top) of the
    // surface (worksheet pixels at 100 %), with the type's picture or, for a
    // type missing from the library, a box with the block's name.
    MTMImage* CreateBlockControl(int left, int top, std::int16_t number, std::int16_t type, const std::string& name);
    // The caption "Arbeitsoberfläche - " and the settings' LastFile.
    void UpdateCaption();
    bool Modified() const { return core_.Modified(); }
    // After a save: not Modified, and undoing back to here clears it again.
    void MarkSaved();
    // After File New or Open: the history is emptied.
    void ResetHistory();
    // The close question; true when the diagram may be replaced or closed.
    bool FormCloseQuery();

    // Drawing on any painter: worksheet x becomes Trunc(x * DrawScaleX) +
    // DrawOffsetX, y likewise. The screen surface spans the whole scrollable
    // area, so no scroll position is subtracted here; a printout scrolls to
    // the top-left corner first.
    double DrawScaleX = 1.0;
    double DrawScaleY = 1.0;
    std::int16_t DrawOffsetX = 0;
    std::int16_t DrawOffsetY = 0;
    void DrawWires(QPainter& painter) const;
    void DrawSegment(QPainter& painter, int x1, int y1, int x2, int y2, bool editing) const;
    void DrawArrow(QPainter& painter, int x1, int y1, int x2, int y2) const;

    // The scrollable extent in worksheet pixels: 50 past the right-most and
    // the bottom-most block.
    QSize ScrollRange() const;
    // The block controls in the order they were made.
    std::vector<MTMImage*> BlockControls() const;
    MTMImage* BlockControl(std::int16_t number) const;
    // The surface the wires are drawn on and the blocks stand on; a new one
    // after each hide.
    QWidget* Surface() const;

    // --- zoom (25 to 400 %) ---
    int ZoomPercent() const { return core_.View().ZoomPercent(); }
    // Keeps the worksheet point at the centre of the view where it is.
    void SetZoomPercent(int percent);
    void ZoomIn();
    void ZoomOut();
    // "Einpassen": the whole diagram in the window.
    void ZoomToFit();

    // --- edit commands (also in form3Menu) ---
    void Undo();
    void Redo();
    void CopyBlock();
    void CutBlock();
    void PasteBlock();
    void DeleteSelection();
    void DuplicateSelection();
    void SelectAll();
    // The hint for the present editing mode.
    QString StatusHint() const { return QString::fromStdString(core_.StatusHint()); }
    // "Teilsystem bilden" and "Teilsystem auflösen" (also in the popup).
    void GroupBlocks();
    void UngroupBlock();
    // "Öffnen": the selected Teilsystem's inside in a worksheet window of its
    // own, titled with the file name and the path of subsystems. Its edits
    // show on this sheet at once; it closes when its block goes away.
    void OpenSubsystem();
    // A run locks this sheet and every inside opened from it, as it does the
    // top sheet: an inside is part of the diagram being computed.
    void SetRunActive(bool active);
    // Asks for a file name in the palette's subsystem folder and writes the
    // selected Teilsystem's inside there as a diagram file of its own.
    void SaveSubsystem();
    // The windows of the insides opened from this sheet.
    std::vector<TForm3*> InsideWindows() const;
    // Every subsystem below this sheet, each inside before the insides it
    // holds, with its path ("PID.SIM / Regler / PI").
    std::vector<std::pair<QString, Diagram*>> SubsystemSheets();
    // A window over `inside` that is never shown on screen, for a printout;
    // it builds its block pictures when shown.
    std::unique_ptr<TForm3> HiddenSheet(Diagram& inside, const QString& path);
    // "Alles drucken": the program sets it (the printouts live beside the
    // editor, not in it).
    std::function<void()> OnPrintAll;
    // Printing one sheet: set by the program on the top sheet and passed to
    // every inside window, where Ctrl+P ("Arbeitsfläche drucken") prints
    // the sheet that window shows.
    std::function<void(TForm3&)> OnPrintSheet;
    // The title a printout of this sheet carries: the window's caption on
    // the top sheet, the path ("PID.SIM / Regler") on an inside.
    QString PrintTitle() const { return parentSheet_ ? path_ : windowTitle(); }
    // The diagram this window shows.
    const Diagram& ShownDiagram() const { return diagram_; }

    QAction* VerbindenAction() const { return aVerbinden_; }
    QAction* TrennenAction() const { return aTrennen_; }
    QAction* PlatzSchaffenAction() const { return aMoveAll_; }
    QAction* UndoAction() const { return aUndo_; }
    QAction* RedoAction() const { return aRedo_; }
    QAction* CopyAction() const { return aCopy_; }
    QAction* CutAction() const { return aCut_; }
    QAction* PasteAction() const { return aPaste_; }
    QAction* DeleteAction() const { return aDelete_; }
    QAction* DuplicateAction() const { return aDuplicate_; }
    QAction* SelectAllAction() const { return aSelectAll_; }
    QAction* ZoomInAction() const { return aZoomIn_; }
    QAction* ZoomOutAction() const { return aZoomOut_; }
    QAction* Zoom100Action() const { return aZoom100_; }
    QAction* ZoomFitAction() const { return aZoomFit_; }

signals:
    void ModifiedChanged(bool modified);
    // A step was done, undone or redone on this sheet.
    void DiagramEdited();
    void CaptionChanged(const QString& caption);
    void SelectionChanged();
    void StatusHintChanged(const QString& hint);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class WorkSurface;
    friend class WorkOverlay;

    // Surface events, in surface pixels (the whole scrollable area).
    void surfaceMouseDown(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void surfaceMouseMove(QPoint at);
    void surfaceMouseUp(QPoint at, Qt::MouseButton button);
    void surfaceDoubleClick();
    void surfacePaint(QPainter& painter, const QRect& area) const;
    void overlayPaint(QPainter& painter) const;
    void blockMouseDown(MTMImage* block, Qt::MouseButton button, QPoint rel);
    void blockMouseMove(MTMImage* block, QPoint rel);
    void blockMouseUp(MTMImage* block, Qt::MouseButton button, QPoint rel);
    // Shows the inside of Teilsystem block `number` in its window.
    void openInside(std::int16_t number);
    // Zooms keeping the worksheet point under viewport point `keep`.
    void zoomKeeping(int percent, QPoint keep);
    bool acceptsDrag(const QMimeData* data) const;
    void drop(const QMimeData* data, QPoint at);

    // A menu item's handler: the core's command, then what it asks for.
    std::function<void()> command(void (Worksheet::*handler)());
    void buildMenus();
    void newSurface();
    void BuildBlockControls();
    void FreeBlockControls();
    // Brings the controls in line with ObjectList (after undo, paste, ...).
    void syncBlockControls();
    void placeControl(MTMImage* control, std::int16_t x, std::int16_t y) const;
    void applyFeedback();
    void updateSurfaceSize();
    // Scrolls so that the selected blocks are in view.
    void showSelection();
    void updateActions();
    void openLineMenu();
    bool canGroup() const;
    bool canUngroup() const;
    // The title of this sheet in a path: the file name, or the path of the
    // subsystem it is the inside of.
    QString sheetTitle() const;
    // The names a subsystem placed here must not have: this sheet's file and
    // every subsystem it lies in.
    std::vector<std::string> enclosingNames() const;
    // Closes the windows of insides whose block no longer holds what they
    // show; `all` closes every one.
    void closeStaleInsides(bool all);
    QRect toSurface(const WRect& r) const;
    WPoint toWorksheet(QPoint surface) const;

    Worksheet core_;
    Diagram& diagram_;
    Library& library_;
    Settings& settings_;
    Ui& ui_;
    PictureCache& pictures_;
    BlockEditor* blockEditor_ = nullptr;

    WorkSurface* surface_;
    WorkOverlay* overlay_;
    std::vector<MTMImage*> controls_;
    std::unordered_map<std::int16_t, MTMImage*> byNumber_;
    std::vector<QPointer<MTMImage>> hidden_;
    std::vector<std::int16_t> selectedShown_;
    QString lastHint_;
    bool lastModified_ = false;
    std::optional<std::int16_t> lastSelected_;
    bool building_ = false;

    QMenu* form3Menu_;
    QMenu* lineMenu_;
    QAction* aVerbinden_ = nullptr;
    QAction* aTrennen_ = nullptr;
    QAction* aMoveAll_ = nullptr;
    QAction* aUndo_ = nullptr;
    QAction* aRedo_ = nullptr;
    QAction* aCopy_ = nullptr;
    QAction* aCut_ = nullptr;
    QAction* aPaste_ = nullptr;
    // Set when this window shows the inside of block insideOf_ of parentSheet_.
    TForm3* parentSheet_ = nullptr;
    std::int16_t insideOf_ = 0;
    // The block a double click was on, opened when the click is released.
    std::optional<std::int16_t> openOnRelease_;
    // A click on a Teilsystem opens the popup only once it cannot become a
    // double click, which opens the inside instead.
    QTimer menuAfterClick_;
    const Diagram* insideDiagram_ = nullptr;
    int depth_ = 0;
    QString path_;
    // The diagram this window showed is gone: nothing may reach it any more.
    bool orphaned_ = false;
    std::vector<QPointer<TForm3>> insides_;
    std::pair<std::size_t, std::size_t> lastHistory_{0, 0};
    QAction* aOpen_ = nullptr;
    QAction* aSaveSubsystem_ = nullptr;
    QAction* pSaveSubsystem_ = nullptr;
    FileChooser* fileChooser_ = nullptr;
    QAction* aPrintAll_ = nullptr;
    QAction* pOpen_ = nullptr;
    QAction* aGroup_ = nullptr;
    QAction* aUngroup_ = nullptr;
    QAction* pGroup_ = nullptr;
    QAction* pUngroup_ = nullptr;
    QAction* aZoomIn_ = nullptr;
    QAction* aZoomOut_ = nullptr;
    QAction* aZoom100_ = nullptr;
    QAction* aZoomFit_ = nullptr;
    QAction* aDelete_ = nullptr;
    QAction* aDuplicate_ = nullptr;
    QAction* aSelectAll_ = nullptr;
    QAction* pVerbinden_ = nullptr;
    QAction* pTrennen_ = nullptr;
    QAction* pVerschieben_ = nullptr;
    QAction* pLoeschen_ = nullptr;
    QAction* pParametrisieren_ = nullptr;
};

}  // namespace tavo
