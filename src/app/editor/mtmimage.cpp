/*
 * Loads block pictures from the library folder, keeps them by file name, and shows one picture per
 * widget at a chosen zoom. The folder is set first; pictures are then fetched by name, and names
 * that fail gather in a list until one warning takes them all. In the widget, picture and scale
 * together fix the size, and painting chooses by that size between a plain copy, an averaged
 * reduction that is kept for later paints, and a stretched copy. Mouse events go to whichever
 * callbacks are set, otherwise to the base class.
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
    // With the same folder again the cache stays, so a palette rebuilt on each show does not read
    // its files anew or warn twice about the same file.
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
        // Reached only when the exact name is absent; the first name that differs merely in case
        // wins.
        for (const QString& name : names) {
            if (name.compare(file, Qt::CaseInsensitive) == 0) {
                path = dir.filePath(name);
                break;
            }
        }
    }
    QPixmap picture;
    // The empty name is tested first because its path would be the folder itself.
    if (file.isEmpty() || !picture.load(path)) {
        picture = QPixmap();
        missing_.append(file.isEmpty() ? QStringLiteral("(kein Dateiname)") : dir.filePath(file));
    }
    // A failure is stored too, as a null pixmap under the requested name, so the disk is tried
    // once per name and the name enters the missing list once.
    pictures_.insert(file, picture);
    return picture;
}

QStringList PictureCache::TakeMissing() {
    QStringList m;
    // The swap empties the member list in the same step, so the next report starts afresh.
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
    // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held.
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
    // At least 48 by 32 pixels, otherwise the text plus 5 pixels on each side.
    const QFontMetrics fm(font);
    const int w = std::max(48, fm.horizontalAdvance(label) + 10);
    const int h = std::max(32, fm.height() + 10);
    QPixmap box(w, h);
    box.fill(Qt::white);
    QPainter p(&box);
    p.setPen(Qt::black);
    p.drawRect(0, 0, w - 1, h - 1);
    // The inner frame lies 2 pixels inside the outer one: for w = 48 the outer lines stand at x =
    // 0 and 47, the inner ones at 2 and 45.
    p.drawRect(2, 2, w - 5, h - 5);
    p.setFont(font);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, label);
    return box;
}

void MTMImage::SetPicture(const QPixmap& picture, const QString& boxLabel) {
    picture_ = picture;
    box_ = picture.isNull() ? MissingPictureBox(boxLabel, font()) : QPixmap();
    natural_ = picture.isNull() ? box_.size() : picture.size();
    // paintEvent remakes the reduction only when the size differs, so a new picture of the same
    // size would otherwise still show the old reduction.
    reduced_ = QPixmap();
    applySize();
    update();
}

void MTMImage::SetScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    // The reduction need not be dropped here: its size no longer matches after the resize, and the
    // next paint makes a new one.
    applySize();
}

QImage MTMImage::ReducedPicture(const QImage& picture, QSize size) {
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    QImage out(size, QImage::Format_RGB32);
    const int sw = src.width(), sh = src.height();
    const int dw = size.width(), dh = size.height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return out;
    // Each target pixel covers a box of source pixels: its colour is the
    // box's average pulled two thirds of the way to the box's darkest value
    // per channel, so a line of one source pixel does not fade into the
    // white around it.
    for (int y = 0; y < dh; ++y) {
        // Integer bounds make the boxes meet without gaps: 10 source rows on 4 target rows give
        // 0-1, 2-4, 5-6 and 7-9.
        const int y0 = y * sh / dh;
        // At least one row, since one dimension may be enlarged while the other shrinks. With 3
        // rows on 4, the first box would be 0 to 0, and the average below would divide by zero.
        const int y1 = std::max(y0 + 1, (y + 1) * sh / dh);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const int x0 = x * sw / dw;
            const int x1 = std::max(x0 + 1, (x + 1) * sw / dw);
            int sum[3] = {0, 0, 0};
            int low[3] = {255, 255, 255};
            for (int yy = y0; yy < y1; ++yy) {
                const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(yy));
                for (int xx = x0; xx < x1; ++xx) {
                    const int c[3] = {qRed(in[xx]), qGreen(in[xx]), qBlue(in[xx])};
                    for (int k = 0; k < 3; ++k) {
                        sum[k] += c[k];
                        low[k] = std::min(low[k], c[k]);
                    }
                }
            }
            const int n = (y1 - y0) * (x1 - x0);
            int v[3];
            // Example: a black line one pixel wide through a white 4x4 box gives sum 12 * 255 =
            // 3060, average 191, and (191 + 2 * 0) / 3 = 63, a dark grey where the plain average
            // would be light.
            for (int k = 0; k < 3; ++k) v[k] = (sum[k] / n + 2 * low[k]) / 3;
            line[x] = qRgb(v[0], v[1], v[2]);
        }
    }
    return out;
}

void MTMImage::applySize() {
    // Rounded to the nearest pixel, halves upwards: 50 pixels at 0.25 are 12.5 and become 13.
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
    } else if (width() < shown.width() || height() < shown.height()) {
        // Averaging runs over every source pixel, so the result is kept and reused until the size
        // or the picture changes.
        if (reduced_.size() != size() || reduced_.isNull()) {
            reduced_ = QPixmap::fromImage(ReducedPicture(shown.toImage(), size()));
        }
        p.drawPixmap(0, 0, reduced_);
    } else {
        p.drawPixmap(rect(), shown);
    }
    if (focusRect_) {
        // The dotted frame of the platform's focus rectangle, in the
        // inverting mode, so it stays visible on any picture.
        QPen pen(Qt::white, 1, Qt::DotLine);
        p.setPen(pen);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // One pixel less each way, because a one-pixel pen draws the right and bottom lines at x +
        // width and y + height.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void MTMImage::mousePressEvent(QMouseEvent* event) {
    // Stored before the callback, which may read PressModifiers() while it handles the press.
    pressModifiers_ = event->modifiers();
    if (OnMouseDown) {
        OnMouseDown(this, event->button(), event->position().toPoint());
        event->accept();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void MTMImage::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click as this event instead of a press, so it is
    // passed on by hand.
    mousePressEvent(event);
    if (OnDoubleClick && event->button() == Qt::LeftButton) OnDoubleClick(this);
}

void MTMImage::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(this, event->button(), event->position().toPoint());
    // Acceptance follows OnMouseDown, not OnMouseUp: the widget that took the press also takes its
    // release.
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
