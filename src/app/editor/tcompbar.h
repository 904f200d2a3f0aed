// TCompBar: the palette window. Every block type of the library as its
// picture, sorted onto five tabs; pressing the left button on a picture
// starts dragging it onto the worksheet.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QMimeData;
class QTabBar;

namespace tavo {

class Library;
class MTMImage;
class PictureCache;
class Settings;
class Ui;

// The MIME type of a palette drag: the type's Number as decimal text. The
// worksheet takes drops of this type only.
inline constexpr const char* kBlockTypeMime = "application/x-tavo-blocktype";
// The MIME type of a subsystem dragged from the tab "Teilsysteme": the
// file's path, UTF-8.
inline constexpr const char* kSubsystemFileMime = "application/x-tavo-subsystem";

class TCompBar : public QWidget {
    Q_OBJECT

public:
    // Reads its placement from the settings; `pictures` is shared with the
    // worksheet, so each picture is loaded once.
    TCompBar(const Library& library, Settings& settings, PictureCache& pictures, Ui& ui, QWidget* parent = nullptr);
    // Writes the placement back.
    ~TCompBar() override;

    QTabBar* TabSet1() const { return tabSet_; }
    // The palette items in the order they were made (library order).
    const std::vector<MTMImage*>& Items() const { return items_; }

    // Lays the items out for the present width (also run on every resize).
    void Layout();

    // Called with the palette's help context (1014) when F1 is pressed.
    std::function<void(int)> OnHelp;

    // What a drag of `item` carries: its type number under kBlockTypeMime.
    static QMimeData* DragData(const MTMImage& item);
    // The folder the tab "Teilsysteme" lists: the settings' SubsystemPath.
    QString SubsystemFolder() const;
    // After the folder was set anew: a shown palette lists its files.
    void ReloadSubsystems();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void TabSet1Change(int index);

private:
    void buildItems();
    void freeItems();
    void startDrag(MTMImage* item);
    void buildSubsystemItems();
    bool shownOn(const MTMImage* item, int tab) const;

    const Library& library_;
    Settings& settings_;
    PictureCache& pictures_;
    Ui& ui_;
    QTabBar* tabSet_;
    std::vector<MTMImage*> items_;
    // The file of each item of the tab "Teilsysteme".
    std::unordered_map<const MTMImage*, std::string> subsystemFiles_;
};

}  // namespace tavo
