// The plot window: forwards the mouse to PlotView, paints the drawing steps
// into a picture that paint events only copy (the rubber band goes over the
// copy), and takes the configuration dialog's settings over.
#include "app/plot/txplot.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/plot/font_color_dialogs.h"
#include "app/plot/plot_paint.h"
#include "app/plot/plot_registry.h"
#include "app/plot/plot_sink.h"
#include "app/plot/tplotcfg.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"
#include "core/plot/plot_file.h"
#include "core/plot/plot_look.h"

namespace tavo {

namespace {

// The length is passed explicitly, so the text need not end at the first zero byte.
QString qs(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

const char* const kCloseQuestion = "Die Meßdaten werden aus dem Speicher gelöscht. Jetzt schließen?";

}  // namespace

// view_ is built on data_, so data_ has to be declared before it in the class; the order of this
// list does not decide that.
TXPlot::TXPlot(PlotRegistry& registry, std::string_view currentSimulationFile, QWidget* parent)
    : QWidget(parent, Qt::Window),
      registry_(registry),
      data_(currentSimulationFile),
      view_(data_, registry.ui()),
      title_(new QLabel(this)),
      datei1_(new QMenu(QStringLiteral("&Messdaten"), this)),
      konfigurieren1_(datei1_->addAction(QStringLiteral("&Konfigurieren"))) {
    setObjectName(QStringLiteral("XPlot"));
    setWindowTitle(QStringLiteral("Messdaten"));
    // An accepted close frees the window, so it must be created with new, and whoever keeps a
    // pointer to it needs one that notices, as TXPlotSink and the registry do.
    setAttribute(Qt::WA_DeleteOnClose);
    // The form's outer 465 x 237 less the old sizing frame and caption; the
    // first layout snaps it to the minimum the axis font asks for.
    move(281, 137);
    resize(457, 210);

    title_->setObjectName(QStringLiteral("Title"));
    // Otherwise mouse events on the title would travel on to the window, and a press there would
    // reach view_ as if it had been made on the plot.
    title_->setAttribute(Qt::WA_NoMousePropagation);
    title_->installEventFilter(this);
    datei1_->setObjectName(QStringLiteral("Datei1"));
    konfigurieren1_->setObjectName(QStringLiteral("Konfigurieren1"));
    connect(konfigurieren1_, &QAction::triggered, this, &TXPlot::Konfigurieren1Click);

    // The window's font goes first; the title label inherits it as a child until SetTitleFont()
    // gives it one of its own.
    SetAxisFont(data_.AxisFont);
    SetTitleFont(data_.TitleFont);
    updateTitleLabel();
    registry_.Opened(this);
}

// Covers windows destroyed without being closed. After closeEvent() it is a second call that finds
// nothing left to remove. It runs before the base classes clear the registry's guarded pointers,
// so the comparison with the active window still works.
TXPlot::~TXPlot() { registry_.Closed(this); }

// ---- data operations ---------------------------------------------------------

void TXPlot::ResetCurveNames() { data_.ResetCurveNames(); }

void TXPlot::SetCurveName(int index, std::string_view name) { data_.SetCurveName(index, name); }

void TXPlot::AllocCurves(int curveCount, int pointCount) {
    data_.AllocCurves(curveCount, pointCount, registry_.ui());
    invalidatePicture();
}

void TXPlot::SetTimeAxis(double start, double end) {
    data_.SetTimeAxis(start, end);
    invalidatePicture();
}

void TXPlot::SetPlotTitle(std::string_view text) {
    data_.SetPlotTitle(text);
    updateTitleLabel();
}

// Marks the picture as stale but requests no repaint, so a long series of points costs no
// painting. The points appear with the next paint event or a Rescale().
void TXPlot::SetPoint(int curve, int index, float value) {
    data_.SetPoint(curve, index, value);
    pictureValid_ = false;
}

void TXPlot::KeepPoints(int count) {
    data_.KeepPoints(count);
    pictureValid_ = false;
}

// The data's scaling comes first, since the layout is then worked out from it.
void TXPlot::Rescale() {
    data_.RescaleData();
    Relayout();
}

void TXPlot::LoadFile(const std::string& file) {
    LoadPlot(data_, file, registry_.ui());
    // The fonts data_ holds after loading must reach the widgets before Relayout() measures. The
    // setter gets a reference to the very member it assigns, which leaves the value as it is.
    SetAxisFont(data_.AxisFont);
    SetTitleFont(data_.TitleFont);
    updateTitleLabel();
    Relayout();
}

void TXPlot::PrintPage(QPainter& painter, int width, int height) {
    PaintPlotPage(painter, view_, width, height, screenWidth(), palette());
    // The page's layout replaced the window's.
    Rescale();
}

// Each call makes a new handle. It does not own the window, so dropping the last one leaves the
// window open.
std::shared_ptr<PlotSink> TXPlot::Sink() { return std::make_shared<TXPlotSink>(this); }

// Repaints but does not lay out again; callers follow it with Relayout() or Rescale() when the new
// font may need other room.
void TXPlot::SetAxisFont(const FontDesc& font) {
    data_.AxisFont = font;
    setFont(ToQFont(font));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, WinColor(font.Color, pal));
    setPalette(pal);
    invalidatePicture();
}

void TXPlot::SetTitleFont(const FontDesc& font) {
    data_.TitleFont = font;
    title_->setFont(ToQFont(font));
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, WinColor(font.Color, pal));
    title_->setPalette(pal);
    updateTitleLabel();
}

// ---- layout --------------------------------------------------------------------

int TXPlot::screenWidth() const {
    const QScreen* s = screen();
    return s ? s->geometry().width() : width();
}

void TXPlot::Relayout() {
    // The resize() below can come straight back through resizeEvent(); without this guard the
    // layout would nest inside itself.
    if (inRelayout_) return;
    inRelayout_ = true;
    LayoutPlot(view_, this, width(), height(), screenWidth());
    const IntPoint snapped = view_.SnappedWindowSize(width(), height());
    if (snapped.X != width() || snapped.Y != height()) {
        resize(snapped.X, snapped.Y);
        // The first layout was made for the old size. Width and height are read again because the
        // widget's size limits may have changed what was asked for.
        LayoutPlot(view_, this, width(), height(), screenWidth());
    }
    updateTitleLabel();
    invalidatePicture();
    inRelayout_ = false;
}

void TXPlot::Transform() {
    view_.Transform();
    invalidatePicture();
}

void TXPlot::updateTitleLabel() {
    title_->setText(qs(data_.Title.str()));
    // Must precede the positioning, which depends on the label's finished size.
    title_->adjustSize();
    const IntPoint pos = view_.TitleLabelPos(width(), title_->width(), title_->height());
    title_->move(pos.X, pos.Y);
}

// update() only schedules, so several calls in a row end in a single paint event.
void TXPlot::invalidatePicture() {
    pictureValid_ = false;
    update();
}

// ---- events --------------------------------------------------------------------

void TXPlot::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    // The picture is held in device pixels: a window of 457 x 210 at a ratio of 1.5 gets 686 x
    // 315. The size test below thus also catches a move to a screen with another ratio.
    const QSize pixels = size() * dpr;
    if (!pictureValid_ || picture_.size() != pixels) {
        picture_ = QPixmap(pixels);
        // Set before the painter is opened, so that PaintPlot() can draw in the window's logical
        // coordinates.
        picture_.setDevicePixelRatio(dpr);
        QPainter painter(&picture_);
        PaintPlot(painter, view_, width(), height(), palette().color(QPalette::Window), palette());
        pictureValid_ = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    if (view_.Dragging()) {
        // The focus rectangle of old: a dotted frame that inverts what it
        // covers.
        const IntRect b = view_.DragBand();
        // Dragging up or to the left puts the right corner before the left one; normalized() swaps
        // them.
        const QRect band = QRect(QPoint(b.Left, b.Top), QPoint(b.Right, b.Bottom)).normalized();
        QPen pen(Qt::black);
        pen.setDashPattern({1, 1});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        // drawRect() with a thin pen paints one pixel beyond the rectangle's width. A band from 10
        // to 20 is 11 wide; reduced to 10, its outline falls exactly on columns 10 and 20.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

void TXPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TXPlot::setVisible(bool visible) {
    // The measurement of each run gets a window of its own; placed where
    // the last one stands, it would hide it. Placed before the window
    // exists, the place is that of its frame, as for every other move.
    if (visible && !placed_) {
        // Only the first showing places the window; one hidden and shown again stays where the
        // user left it.
        placed_ = true;
        move(registry_.PlaceOnFirstShow(this));
    }
    QWidget::setVisible(visible);
}

void TXPlot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Showing counts as activation even if the window system gives the focus elsewhere. If
    // activation follows, the registry ignores the repeat.
    FormActivate();
}

void TXPlot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event arrives on gaining and on losing activation; only the gain counts.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TXPlot::FormActivate() { registry_.Activated(this); }

void TXPlot::closeEvent(QCloseEvent* event) {
    const MsgAnswer answer =
        registry_.ui().message(MsgKind::Information, "Information", kCloseQuestion, MsgButtons::YesNo);
    if (answer != MsgAnswer::Yes) {
        event->ignore();
        return;
    }
    // Deregistered here because the deletion that follows an accepted close is deferred; until
    // then ActivePlot() would still return a closed window.
    registry_.Closed(this);
    event->accept();
}

void TXPlot::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Only the band over the plot changes, so the stored picture is kept; the right button's
        // action has it drawn anew.
        view_.LeftButtonDown(p.x(), p.y());
        update();
    } else if (event->button() == Qt::RightButton) {
        view_.RightButtonDown();
        invalidatePicture();
    }
}

void TXPlot::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (view_.MouseMove(p.x(), p.y())) update();
}

void TXPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    if (view_.LeftButtonUp(p.x(), p.y())) invalidatePicture();
    // Needed even when the picture stays valid, so that the band disappears from the window.
    update();
}

// The base version would treat the second click as another press and call mousePressEvent().
void TXPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FormDblClick();
}

bool TXPlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        TitleDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TXPlot::TitleDblClick() {
    if (const auto chosen = registry_.dialogs().chooseFont(ToQFont(data_.TitleFont), this))
        SetTitleFont(FromQFont(*chosen, data_.TitleFont));
    // Runs after a cancel as well, where it merely repeats the layout with the old font.
    Relayout();
}

void TXPlot::FormDblClick() {
    // A new axis font can change the size the window snaps to, so the Relayout() below may resize
    // it.
    if (const auto chosen = registry_.dialogs().chooseFont(ToQFont(data_.AxisFont), this))
        SetAxisFont(FromQFont(*chosen, data_.AxisFont));
    Relayout();
}

// ---- configuration ---------------------------------------------------------------

void TXPlot::Konfigurieren1Click() {
    // The dialog is shared by all plot windows, so it has to be loaded before each showing. It
    // works on copies, and a cancel leaves data_ untouched.
    TPlotCfg& cfg = registry_.PlotCfg();
    cfg.Load(ReadPlotLook(data_));
    if (cfg.exec() != QDialog::Accepted) return;

    const PlotLookApplied applied = ApplyPlotLook(cfg.Result(), data_);
    // Done before the outcome is looked at: even a refused number can leave new fonts or a new
    // title in data_, and the widgets have to match them.
    SetTitleFont(data_.TitleFont);
    SetAxisFont(data_.AxisFont);
    updateTitleLabel();
    switch (applied) {
        case PlotLookApplied::Whole:
            Rescale();
            return;
        case PlotLookApplied::TotalDigitsRefused:
        case PlotLookApplied::DecimalsRefused:
            // As the field's conversion error did: what came before is taken
            // over, the layout waits.
            registry_.ui().message(MsgKind::Error, "TAVO", ioErrorText(IoErrorCode::InvalidNumber));
            return;
    }
}

}  // namespace tavo
