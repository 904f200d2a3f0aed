// MTMImage: the picture of one block type, as a palette item (Num 0) or as a
// placed block on the worksheet, and the cache its pictures come from.
#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

namespace tavo {

// Pictures of the library folder, each file loaded once however many blocks
// show it. A file that cannot be loaded is remembered as missing, so the
// caller can name every missing file in one message.
class PictureCache {
public:
    // `folder` is the folder of the object library file; changing it drops
    // the cached pictures.
    void SetFolder(const QString& folder);
    // The folder of the library file `objectDatabase` (a full file name).
    void SetFolderOf(const std::string& objectDatabase);
    const QString& Folder() const { return folder_; }

    // The picture of `file` in the folder, found without regard to case when
    // the exact name is not there; a null pixmap when it cannot be loaded.
    QPixmap Picture(const QString& file);

    // The files found missing since the last call, each once.
    QStringList TakeMissing();

private:
    QString folder_;
    QHash<QString, QPixmap> pictures_;
    QStringList missing_;
};

class Ui;

// One warning naming every picture file found missing since the last
// report; nothing when there is none.
void ReportMissingPictures(PictureCache& pictures, Ui& ui);

class MTMImage : public QWidget {
    Q_OBJECT

public:
    explicit MTMImage(QWidget* parent = nullptr);

    std::int16_t Num() const { return num_; }
    void SetNum(std::int16_t n) { num_ = n; }
    std::int16_t Typ() const { return typ_; }
    void SetTyp(std::int16_t t) { typ_ = t; }
    std::int16_t Group() const { return group_; }
    void SetGroup(std::int16_t g) { group_ = g; }
    const std::string& Title() const { return title_; }
    // Also the tooltip: the block's name shows when the pointer rests on it.
    void SetTitle(const std::string& title);

    bool FocusRect() const { return focusRect_; }
    // Draws or removes the dotted frame over the picture; the same value
    // again does nothing.
    void SetFocusRect(bool on);

    // The picture at its natural size. A null pixmap gives a framed box with
    // `boxLabel` (the type's name) instead, so the block stays visible.
    void SetPicture(const QPixmap& picture, const QString& boxLabel);
    const QPixmap& Picture() const { return picture_; }
    // What the control shows at its natural size: the picture, or the box
    // standing in for it (what a printout copies).
    const QPixmap& ShownPicture() const { return picture_.isNull() ? box_ : picture_; }
    bool HasPicture() const { return !picture_.isNull(); }
    // Natural size: the picture's, or the box's.
    QSize NaturalSize() const { return natural_; }

    // Worksheet zoom: the control is NaturalSize() x scale, the picture
    // stretched to it.
    void SetScale(double scale);
    double Scale() const { return scale_; }

    // Mouse presses and moves, with the position relative to the control's
    // top-left corner in the control's own pixels.
    std::function<void(MTMImage*, Qt::MouseButton, QPoint)> OnMouseDown;
    std::function<void(MTMImage*, QPoint)> OnMouseMove;
    std::function<void(MTMImage*, Qt::MouseButton, QPoint)> OnMouseUp;
    // The second press of a double click with the left button, after it
    // went to OnMouseDown as a press.
    std::function<void(MTMImage*)> OnDoubleClick;
    // The keys held with the press OnMouseDown was called for (Shift and
    // Ctrl add to or take from the selection).
    Qt::KeyboardModifiers PressModifiers() const { return pressModifiers_; }

    // The picture made smaller for a zoom below 100 %: averaged, with its
    // dark lines kept dark, so a thin-lined picture stays recognisable at
    // 25 %.
    static QImage ReducedPicture(const QImage& picture, QSize size);

    // The look of a picture that cannot be shown: a white box, black frame,
    // the name centred; drawn also by the printout.
    static QPixmap MissingPictureBox(const QString& label, const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applySize();

    std::int16_t num_ = 0;
    std::int16_t typ_ = 0;
    std::string title_;
    std::int16_t group_ = 0;
    bool focusRect_ = false;
    QPixmap picture_;
    QPixmap box_;
    QSize natural_;
    double scale_ = 1.0;
    Qt::KeyboardModifiers pressModifiers_;
    // The reduced picture for the present size, made when first painted.
    QPixmap reduced_;
};

}  // namespace tavo
