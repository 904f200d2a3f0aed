#include "app/editor/tcompbar.h"

#include <QDrag>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QShowEvent>
#include <QTabBar>
#include <algorithm>
#include <vector>

#include "app/editor/mtmimage.h"
#include "app/editor/subsystem_picture.h"
#include "app/editor/window_placement.h"
#include "core/editor/subsystem_library.h"
#include "core/model/block_model.h"
#include "core/model/subsystem.h"
#include "core/settings/settings.h"

namespace tavo {

namespace {
constexpr int kTabHeight = 21;
constexpr int kMargin = 16;
constexpr int kLaidOutGroups = 6;
// The tab of the subsystem types and files, after the library's five.
constexpr int kSubsystemTab = 5;
// The narrowest a tab becomes: room for the first letters and "…".
constexpr int kNarrowestTab = 24;

// The palette's tab set. Where the five names do not fit the window's
// width, the widest tabs give up room first, so short names stay whole and
// long ones are shortened no more than needed; only below the narrowest
// tabs do scroll arrows appear.
class PaletteTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

    // How wide the bar is with every name whole.
    int FullWidth() const {
        int total = 0;
        for (int i = 0; i < count(); ++i) total += QTabBar::tabSizeHint(i).width();
        return total;
    }

protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(std::min(size.width(), widestFitting()));
        return size;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

private:
    // The width no tab may exceed so that all fit: the largest c with the
    // sum of min(width, c) over the tabs within the bar.
    int widestFitting() const {
        std::vector<int> widths;
        int total = 0;
        for (int i = 0; i < count(); ++i) {
            widths.push_back(QTabBar::tabSizeHint(i).width());
            total += widths.back();
        }
        if (total <= width() || widths.empty()) return total;
        std::sort(widths.begin(), widths.end());
        int room = width();
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const int left = static_cast<int>(widths.size() - i);
            // Every tab from here on gets the same share of what is left.
            if (widths[i] * left >= room) return std::max(kNarrowestTab, room / left);
            room -= widths[i];
        }
        return total;
    }
};
}  // namespace

TCompBar::TCompBar(const Library& library, Settings& settings, PictureCache& pictures, Ui& ui, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint),
      library_(library),
      settings_(settings),
      pictures_(pictures),
      ui_(ui) {
    setObjectName(QStringLiteral("CompBar"));
    // Type names show while the worksheet is the active window.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(QStringLiteral("Objekte"));
    QFont system(QStringLiteral("MS Sans Serif"));
    system.setPixelSize(13);
    system.setBold(true);
    setFont(system);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    tabSet_ = new PaletteTabBar(this);
    tabSet_->setObjectName(QStringLiteral("TabSet1"));
    tabSet_->setShape(QTabBar::RoundedSouth);
    tabSet_->setDrawBase(true);
    tabSet_->setExpanding(false);
    // All five tabs stay in sight: a window narrower than their names
    // shortens the longer ones (the full name is the tab's tooltip) instead
    // of hiding tabs behind scroll arrows.
    tabSet_->setUsesScrollButtons(true);
    tabSet_->setElideMode(Qt::ElideRight);
    tabSet_->setAutoFillBackground(true);
    // Tabs as narrow as the old tab set's.
    tabSet_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 4px; }"));
    QFont tabFont(QStringLiteral("MS Sans Serif"));
    tabFont.setPixelSize(11);
    tabSet_->setFont(tabFont);
    for (const char* name : {"Quellen", "Senken", "Arithmetik", "Standard", "I/O", "Teilsysteme"}) {
        const int tab = tabSet_->addTab(QString::fromUtf8(name));
        tabSet_->setTabToolTip(tab, QString::fromUtf8(name));
    }
    tabSet_->setCurrentIndex(0);
    connect(tabSet_, &QTabBar::currentChanged, this, &TCompBar::TabSet1Change);

    PlaceWindow(*this, settings_.ReadPaletteWindowPlacement());
    // The palette opens at least as wide as its five tabs with their names
    // whole (the stored default of 200 pixels is narrower); made narrower
    // by hand, it shortens the longer names.
    tabSet_->ensurePolished();
    const int tabsWidth = static_cast<PaletteTabBar*>(tabSet_)->FullWidth();
    if (width() < tabsWidth) resize(tabsWidth, height());
}

TCompBar::~TCompBar() { settings_.WritePaletteWindowPlacement(PlacementOf(*this)); }

void TCompBar::buildItems() {
    freeItems();
    pictures_.SetFolderOf(settings_.ObjectDatabase());
    const int tab = tabSet_->currentIndex();
    for (const auto& type : library_.RefObjectList()) {
        auto* item = new MTMImage(this);
        item->SetNum(0);
        item->SetTyp(type->Number);
        item->SetTitle(type->Name.str());
        item->SetGroup(type->Group);
        item->SetPicture(pictures_.Picture(QString::fromStdString(type->BitmapFile.str())),
                         QString::fromStdString(type->Name.str()));
        item->OnMouseDown = [this](MTMImage* sender, Qt::MouseButton button, QPoint) {
            if (button == Qt::LeftButton) startDrag(sender);
        };
        item->setVisible(shownOn(item, tab));
        items_.push_back(item);
    }
    buildSubsystemItems();
    // Items below the lower edge stay behind the tabs.
    tabSet_->raise();
    ReportMissingPictures(pictures_, ui_);
    Layout();
}

QString TCompBar::SubsystemFolder() const { return QString::fromStdString(settings_.SubsystemPath()); }

void TCompBar::ReloadSubsystems() {
    if (isVisible()) buildItems();
}

bool TCompBar::shownOn(const MTMImage* item, int tab) const {
    // The library's port and Teilsystem types lead the subsystem tab, the
    // folder's files follow them.
    if (subsystemFiles_.count(item)) return tab == kSubsystemTab;
    return item->Group() == tab;
}

// Each file as the block it would place, with its ports and name; a file
// that cannot be placed is left out here and explained when dropped.
void TCompBar::buildSubsystemItems() {
    const int tab = tabSet_->currentIndex();
    for (const std::string& file : SubsystemFiles(SubsystemFolder().toStdString())) {
        MObject block;
        std::string message;
        if (!LoadSubsystemFile(file, library_, 0, block, message)) continue;
        auto* item = new MTMImage(this);
        item->SetNum(0);
        item->SetTyp(kTeilsystemType);
        item->SetTitle(block.Name.str());
        item->SetGroup(kSubsystemTab);
        item->SetPicture(SubsystemPicture(block), QString::fromStdString(block.Name.str()));
        item->OnMouseDown = [this](MTMImage* sender, Qt::MouseButton button, QPoint) {
            if (button == Qt::LeftButton) startDrag(sender);
        };
        subsystemFiles_[item] = file;
        item->setVisible(shownOn(item, tab));
        items_.push_back(item);
    }
}

void TCompBar::freeItems() {
    subsystemFiles_.clear();
    for (MTMImage* item : items_) item->deleteLater();
    for (MTMImage* item : items_) item->hide();
    items_.clear();
}

void TCompBar::Layout() {
    tabSet_->setGeometry(0, height() - kTabHeight, width(), kTabHeight);
    // Rows are measured against the window's outer width, frame included.
    const int outerWidth = isWindow() ? frameGeometry().width() : width();
    for (int g = 0; g < kLaidOutGroups; ++g) {
        int left = kMargin;
        int top = kMargin;
        int rowHeight = 0;
        for (MTMImage* item : items_) {
            if (item->Group() != g) continue;
            if (left != kMargin && outerWidth - 2 * kMargin < left + item->width()) {
                top += rowHeight + kMargin;
                rowHeight = 0;
                left = kMargin;
            }
            item->move(left, top);
            left += item->width() + kMargin;
            rowHeight = std::max(rowHeight, item->height());
        }
    }
}

void TCompBar::TabSet1Change(int index) {
    for (MTMImage* item : items_) item->setVisible(shownOn(item, index));
    Layout();
}

void TCompBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) buildItems();
}

void TCompBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) freeItems();
}

void TCompBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

QMimeData* TCompBar::DragData(const MTMImage& item) {
    auto* data = new QMimeData;
    data->setData(QLatin1String(kBlockTypeMime), QByteArray::number(item.Typ()));
    return data;
}

void TCompBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && OnHelp) {
        OnHelp(1014);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCompBar::startDrag(MTMImage* item) {
    auto* drag = new QDrag(item);
    const auto file = subsystemFiles_.find(item);
    if (file != subsystemFiles_.end()) {
        // A subsystem goes by its file, read again when it is dropped.
        auto* data = new QMimeData;
        data->setData(QLatin1String(kSubsystemFileMime), QByteArray::fromStdString(file->second));
        drag->setMimeData(data);
    } else {
        drag->setMimeData(DragData(*item));
    }
    drag->setPixmap(item->grab());
    // The drop puts the block's top-left corner at the pointer; the picture
    // hangs from the same corner, so it lands where it was seen.
    drag->setHotSpot(QPoint(0, 0));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace tavo
