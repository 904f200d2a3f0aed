/*
 * Finds the block pictures and shows them. The cache looks a file up in the library folder, keeps
 * the result, and queues the names that failed until one warning takes them. The widget holds
 * either the picture or a drawn box in its place, derives its size from the natural size and the
 * scale, and passes mouse presses and moves to its owner's callbacks.
 */
#include "app/editor/mtmimage.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/platform/short_string.h"
#include "core/platform/ui.h"

namespace tavo {

void PictureCache::SetFolder(const QString& folder) {
    // Setting the same folder again keeps the cache, so files that failed there are neither tried
    // nor reported a second time.
    if (folder == folder_) return;
    folder_ = folder;
    pictures_.clear();
    missing_.clear();
}

void PictureCache::SetFolderOf(const std::string& objectDatabase) {
    SetFolder(QFileInfo(QString::fromStdString(objectDatabase)).absolutePath());
}

QPixmap PictureCache::Picture(const QString& file) {
    const auto found = pictures_.constFind(file);
    if (found != pictures_.constEnd()) return *found;

    QDir dir(folder_);
    QString path = dir.filePath(file);
    if (!QFileInfo::exists(path)) {
        // Library files name their pictures in the case of the platform
        // they were written on.
        const QStringList names = dir.entryList(QDir::Files);
        for (const QString& name : names) {
            if (name.compare(file, Qt::CaseInsensitive) == 0) {
                path = dir.filePath(name);
                break;
            }
        }
    }
    QPixmap picture;
    if (file.isEmpty() || !picture.load(path)) {
        picture = QPixmap();
        missing_.append(file.isEmpty() ? QStringLiteral("(kein Dateiname)") : dir.filePath(file));
    }
    // A failed load is stored too, as a null pixmap. Each missing file is therefore searched for
    // and listed once until the folder changes.
    pictures_.insert(file, picture);
    return picture;
}

QStringList PictureCache::TakeMissing() {
    QStringList m;
    // Empties the list but leaves the null pixmaps cached, so the same files do not come up in the
    // next report.
    m.swap(missing_);
    return m;
}

void ReportMissingPictures(PictureCache& pictures, Ui& ui) {
    const QStringList missing = pictures.TakeMissing();
    if (missing.isEmpty()) return;
    const QString text = QStringLiteral(
                             "Diese Bilddateien der Objekt Bibliothek fehlen oder sind "
                             "unlesbar; die Objekte werden als Rahmen mit ihrem Namen "
                             "gezeigt:\n") +
                         missing.join(QLatin1Char('\n'));
    ui.message(MsgKind::Warning, "Warnung", text.toStdString());
}

MTMImage::MTMImage(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the background with this set, so paintEvent has to cover the whole
    // rectangle itself, in white when there is nothing to show.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void MTMImage::SetTitle(const std::string& title) {
    title_ = shortString(title);
    setToolTip(QString::fromStdString(title_));
}

void MTMImage::SetFocusRect(bool on) {
    if (on == focusRect_) return;
    focusRect_ = on;
    update();
}

QPixmap MTMImage::MissingPictureBox(const QString& label, const QFont& font) {
    const QFontMetrics fm(font);
    const int w = std::max(48, fm.horizontalAdvance(label) + 10);
    const int h = std::max(32, fm.height() + 10);
    QPixmap box(w, h);
    box.fill(Qt::white);
    QPainter p(&box);
    p.setPen(Qt::black);
    p.drawRect(0, 0, w - 1, h - 1);
    // With a one-pixel pen drawRect covers one pixel more than the width given, so this inner
    // frame runs from column 2 to column w - 3, the same distance from both sides.
    p.drawRect(2, 2, w - 5, h - 5);
    p.setFont(font);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, label);
    return box;
}

void MTMImage::SetPicture(const QPixmap& picture, const QString& boxLabel) {
    picture_ = picture;
    box_ = picture.isNull() ? MissingPictureBox(boxLabel, font()) : QPixmap();
    natural_ = picture.isNull() ? box_.size() : picture.size();
    applySize();
    update();
}

void MTMImage::SetScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    applySize();
}

void MTMImage::applySize() {
    // Rounded to the nearest pixel: a picture 33 pixels wide at scale 0.5 becomes 17 wide.
    resize(static_cast<int>(std::lround(natural_.width() * scale_)),
           static_cast<int>(std::lround(natural_.height() * scale_)));
}

void MTMImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPixmap& shown = ShownPicture();
    if (shown.isNull()) {
        p.fillRect(rect(), Qt::white);
    } else if (shown.size() == size()) {
        p.drawPixmap(0, 0, shown);
    } else {
        p.drawPixmap(rect(), shown);
    }
    if (focusRect_) {
        // The dotted frame of the platform's focus rectangle, in the
        // inverting mode, so it stays visible on any picture.
        QPen pen(Qt::white, 1, Qt::DotLine);
        p.setPen(pen);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void MTMImage::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) {
        OnMouseDown(this, event->button(), event->position().toPoint());
        // Accepting keeps the press from travelling on to the parent widget, which could take the
        // same click a second time.
        event->accept();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void MTMImage::mouseReleaseEvent(QMouseEvent* event) {
    // Goes by OnMouseDown, since there is no callback for releases: whoever took the press also
    // has its release ended here.
    if (OnMouseDown)
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}

void MTMImage::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) {
        OnMouseMove(this, event->position().toPoint());
        event->accept();
    } else {
        QWidget::mouseMoveEvent(event);
    }
}

}  // namespace tavo
