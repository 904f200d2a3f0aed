// The plot configuration dialog: fixed layout at the sizes of the form, the
// handlers that keep the working copies in step with the controls, and the
// style list drawn in the selected curve's colour.
#include "app/plot/tplotcfg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "app/common/font_substitutes.h"
#include "app/plot/font_color_dialogs.h"
#include "app/plot/plot_paint.h"

namespace tavo {

namespace {

// Entry n stands for pen style n: the constructor fills styleMap_ that way and CBLineNameChange()
// uses a style value directly as an entry index, so the order must not change. The names are not
// painted; they only give the entries a width.
const char* const kStyleNames[kPenStyleCount] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot"};

// The open list's entries, drawn by the box's DrawItem at the fixed height.
class LineStyleDelegate : public QStyledItemDelegate {
public:
    // The box is parent as well as target, so the delegate is freed with it and box_ stays valid
    // for the delegate's whole life.
    explicit LineStyleDelegate(LineStyleBox* box) : QStyledItemDelegate(box), box_(box) {}

    // The base class is not called, so the entry's name does not appear under the pattern. Without
    // a DrawItem the entry stays blank.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (box_->DrawItem) box_->DrawItem(*painter, index.row(), option.rect, option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), LineStyleBox::kItemHeight};
    }

private:
    LineStyleBox* box_;
};

// The label sits in no layout, so adjustSize() gives it its size, measured with the font the
// parent has at this moment.
QLabel* label(QWidget* parent, const char* text, int x, int y) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// In a dialog a push button is auto-default unless told otherwise: it would become the default
// while it has the focus, and Enter would press it instead of OK.
QPushButton* button(QWidget* parent, const char* text, int x, int y, int w, int h) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* text, int x, int y, int w) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setGeometry(x, y, w, 17);
    return c;
}

QLineEdit* edit(QWidget* parent, int x, int y, int w) {
    auto* e = new QLineEdit(parent);
    e->setGeometry(x, y, w, 21);
    return e;
}

// The layout: a frame around four sections, each with its caption in a
// lowered bevel at the left; the buttons in a column at the right.
constexpr int kFrameLeft = 8;
// The frame ends at 8 + 257 = 265, so the sections, running from 10 to 263, keep two pixels clear
// of it above and below. Change these values together.
constexpr int kFrameTop = 8;
constexpr int kFrameWidth = 292;
constexpr int kFrameHeight = 257;
// Section s reaches from entry s to entry s + 1. The bevel of section 1 starts at 56 + 5 = 61 and
// is 108 - 56 - 10 = 42 high, so it ends at 103, five pixels short of the next section.
constexpr int kSections[5] = {10, 56, 108, 184, 263};  // tops, then the bottom
constexpr int kContentLeft = 80;

}  // namespace

// A combo box does not take ownership of its delegate; the parent passed here is what frees it.
LineStyleBox::LineStyleBox(QWidget* parent) : QComboBox(parent) { setItemDelegate(new LineStyleDelegate(this)); }

// The style draws only the box and its arrow; the chosen entry goes through the same DrawItem as
// the open list, so both look alike.
void LineStyleBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The copy of the options loses text and icon, so a style has no name to paint beneath the
    // pattern.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (DrawItem && currentIndex() >= 0) {
        // Centres an entry of the fixed height in the field. For a field on rows 2 to 20 the
        // centre is 11, so the entry starts at 11 - 8 = 3 and ends at row 19, one row free on
        // either side.
        QRect r(field.left(), field.center().y() - kItemHeight / 2, field.width(), kItemHeight);
        DrawItem(painter, currentIndex(), r, hasFocus());
    }
}

// The order matters: the controls are made first, then the working copies and the style list are
// filled, and the slots are connected last, so that filling the list does not run them on a
// half-built dialog.
TPlotCfg::TPlotCfg(FontColorDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("PlotCfg"));
    setWindowTitle(QStringLiteral("Plot Konfiguration"));
    setFixedSize(392, 273);
    // Must come before the labels are made, since label() fixes their size by the font in force.
    ApplyFormFont(*this);

    // Made before the other children and therefore lowest in the stacking order; created later, it
    // would lie over the controls.
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    // Lines go only between sections, at the tops of sections 1 to 3; the outer edges belong to
    // the frame.
    for (int s = 1; s < 4; ++s) separator(kSections[s] - 1);
    const char* const captions[4] = {"Titel:", "Daten:", "Achsen:", "Kurve:"};
    QLabel* captionLabels[4];
    for (int s = 0; s < 4; ++s) {
        bevel(14, kSections[s] + 5, 58, kSections[s + 1] - kSections[s] - 10);
        captionLabels[s] = label(this, captions[s], 20, kSections[s] + 10);
    }
    captionLabels[0]->setObjectName(QStringLiteral("Label1"));
    captionLabels[1]->setObjectName(QStringLiteral("Label2"));
    captionLabels[2]->setObjectName(QStringLiteral("Label5"));
    captionLabels[3]->setObjectName(QStringLiteral("Label3"));

    // Title.
    edit1_ = edit(this, kContentLeft, 22, 132);
    titleFont_ = button(this, "Zeichensatz", 218, 21, 76, 23);
    // Data.
    mark_ = checkBox(this, "Messpunkte markieren", kContentLeft, 63, 210);
    line_ = checkBox(this, "Verbindungen zeichnen", kContentLeft, 85, 210);
    // Axes.
    label(this, "Gesamtstellen:", kContentLeft, 122)->setObjectName(QStringLiteral("Label6"));
    edLLen_ = edit(this, 184, 118, 28);
    btnAxFont_ = button(this, "Zeichensatz", 218, 117, 76, 23);
    label(this, "Nachkommastellen", kContentLeft, 153)->setObjectName(QStringLiteral("Label7"));
    edLPres_ = edit(this, 184, 149, 28);
    // Curve.
    cbLineName_ = new QComboBox(this);
    cbLineName_->setEditable(true);
    // Typed text must not become an entry, because an entry's index is also the curve's index in
    // the arrays of look_. For the same reason there is no completer, which could turn half-typed
    // text into another curve's name.
    cbLineName_->setInsertPolicy(QComboBox::NoInsert);
    cbLineName_->setCompleter(nullptr);
    cbLineName_->setGeometry(kContentLeft, 194, 132, 22);
    lineVisible_ = checkBox(this, "Aktiv", 220, 197, 74);
    label(this, "Linienstil:", kContentLeft, 232)->setObjectName(QStringLiteral("Label4"));
    cbLineStyle_ = new LineStyleBox(this);
    cbLineStyle_->setGeometry(140, 227, 72, 23);
    btnLineColor_ = button(this, "Farbe", 218, 227, 76, 23);
    // Buttons.
    okBtn_ = button(this, "OK", 308, 8, 77, 27);
    // Enter in one of the fields thereby accepts the dialog, as no other button is default or
    // auto-default.
    okBtn_->setDefault(true);
    cancelBtn_ = button(this, "Abbrechen", 308, 41, 77, 27);
    helpBtn_ = button(this, "&Hilfe", 308, 74, 77, 27);

    const std::pair<QWidget*, const char*> names[] = {{edit1_, "Edit1"},
                                                      {titleFont_, "TitleFont"},
                                                      {mark_, "Mark"},
                                                      {line_, "Line"},
                                                      {btnAxFont_, "BtnAxFont"},
                                                      {edLLen_, "EdLLen"},
                                                      {edLPres_, "EdLPres"},
                                                      {cbLineName_, "CBLineName"},
                                                      {lineVisible_, "LineVisible"},
                                                      {cbLineStyle_, "CBLineStyle"},
                                                      {btnLineColor_, "BtnLineColor"},
                                                      {okBtn_, "OKBtn"},
                                                      {cancelBtn_, "CancelBtn"},
                                                      {helpBtn_, "HelpBtn"}};
    for (const auto& [w, n] : names) w->setObjectName(QString::fromLatin1(n));

    // Each pair begins with the control that ended the pair before. A new control has to be linked
    // to both of its neighbours, or the chain breaks.
    setTabOrder(edit1_, titleFont_);
    setTabOrder(titleFont_, mark_);
    setTabOrder(mark_, line_);
    setTabOrder(line_, edLLen_);
    setTabOrder(edLLen_, btnAxFont_);
    setTabOrder(btnAxFont_, edLPres_);
    setTabOrder(edLPres_, cbLineName_);
    setTabOrder(cbLineName_, lineVisible_);
    setTabOrder(lineVisible_, cbLineStyle_);
    setTabOrder(cbLineStyle_, btnLineColor_);
    setTabOrder(btnLineColor_, okBtn_);
    setTabOrder(okBtn_, cancelBtn_);
    setTabOrder(cancelBtn_, helpBtn_);

    // What the form's creation does.
    look_.Colors.fill(0x000000);
    // These values make the dialog usable before the first Load(), which replaces the whole of
    // look_.
    look_.Visible.fill(true);
    look_.Styles.fill(psSolid);
    for (int n = 0; n < kPenStyleCount; ++n) styleMap_[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(n);
    look_.TitleFont = {"MS Sans Serif", 8, 0, 0x000000};
    look_.AxisFont = look_.TitleFont;
    for (const char* n : kStyleNames) cbLineStyle_->addItem(QString::fromLatin1(n));
    cbLineStyle_->setCurrentIndex(0);
    // Set after the entries exist; the box checks for an empty DrawItem, so a paint before this
    // point would do no harm. The box is a child of the dialog, so the captured pointer does not
    // dangle.
    cbLineStyle_->DrawItem = [this](QPainter& p, int n, const QRect& r, bool selected) {
        CBLineStyleDrawItem(p, n, r, selected);
    };

    edLLen_->installEventFilter(this);
    edLPres_->installEventFilter(this);
    // Both signals are needed. Typing changes the text but not the index, and moving between two
    // curves of the same name changes the index but not the text. When both fire, the slot runs
    // twice with the same outcome.
    connect(cbLineName_, &QComboBox::currentIndexChanged, this, &TPlotCfg::CBLineNameChange);
    connect(cbLineName_, &QComboBox::editTextChanged, this, &TPlotCfg::CBLineNameChange);
    // clicked comes only from the user, unlike toggled, so the setChecked() in CBLineNameChange()
    // does not come back as an edit.
    connect(lineVisible_, &QCheckBox::clicked, this, &TPlotCfg::LineVisibleClick);
    connect(cbLineStyle_, &QComboBox::currentIndexChanged, this, &TPlotCfg::CBLineStyleChange);
    connect(btnLineColor_, &QPushButton::clicked, this, &TPlotCfg::BtnLineColorClick);
    connect(titleFont_, &QPushButton::clicked, this, &TPlotCfg::TitleFontClick);
    connect(btnAxFont_, &QPushButton::clicked, this, &TPlotCfg::BtnAxFontClick);
    connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpBtn_, &QPushButton::clicked, this, [this] { emit helpRequested(kHelpContext); });
}

TPlotCfg::~TPlotCfg() = default;

QFrame* TPlotCfg::bevel(int x, int y, int w, int h) {
    auto* f = new QFrame(this);
    f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    f->setLineWidth(1);
    f->setGeometry(x, y, w, h);
    return f;
}

// The line covers rows y - 1 and y, and its ends stay two pixels inside the frame: 10 to 297
// against 8 to 299.
QFrame* TPlotCfg::separator(int y) {
    auto* f = new QFrame(this);
    f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    f->setGeometry(kFrameLeft + 2, y - 1, kFrameWidth - 4, 2);
    return f;
}

// look_ is replaced before the list is touched, because clear() and addItem() emit change signals
// that run CBLineNameChange(), which reads look_. The other way round it would show the previous
// plot's values.
void TPlotCfg::Load(const PlotLook& look) {
    look_ = look;
    cbLineName_->clear();
    for (const std::string& name : look.CurveNames) cbLineName_->addItem(QString::fromStdString(name));
    edit1_->setText(QString::fromStdString(look.Title));
    mark_->setChecked(look.MarkPoints);
    line_->setChecked(look.DrawLines);
    edLLen_->setText(QString::fromStdString(look.TotalDigits));
    edLPres_->setText(QString::fromStdString(look.Decimals));
}

// Starts from the working copies, which the slots keep up to date, and lays the plain fields over
// them. The two digit fields are handed on as typed, possibly empty; no number is converted here.
PlotLook TPlotCfg::Result() const {
    PlotLook result = look_;
    result.Title = edit1_->text().toStdString();
    result.MarkPoints = mark_->isChecked();
    result.DrawLines = line_->isChecked();
    result.TotalDigits = edLLen_->text().toStdString();
    result.Decimals = edLPres_->text().toStdString();
    return result;
}

int TPlotCfg::SelectedCurve() const {
    const int k = cbLineName_->currentIndex();
    // The list is as long as CurveNames, whereas the attribute arrays end at kAttributeCount; a
    // later entry counts as no selection, which keeps the callers' indexing in range.
    if (k < 0 || k >= kAttributeCount) return -1;
    // While someone types, the index stays on the last picked entry. With "Druck" picked and "Dru"
    // left in the field, the index still names the curve but the texts differ, so the answer is
    // -1.
    if (cbLineName_->currentText() != cbLineName_->itemText(k)) return -1;
    return k;
}

// Runs at every showing, not just the first, because the same dialog is reused: it is centred
// again on its screen and starts from the first curve with the focus on OK.
void TPlotCfg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
    FormShow();
    okBtn_->setFocus();
}

void TPlotCfg::FormShow() {
    if (cbLineName_->count() > 0) cbLineName_->setCurrentIndex(0);
    // Called directly because setCurrentIndex() emits nothing when entry 0 is already current.
    // With an empty list this call disables the three curve controls.
    CBLineNameChange();
}

// Brings look_ into the controls; the three slots below go the other way, from control to look_.
void TPlotCfg::CBLineNameChange() {
    const int k = SelectedCurve();
    // Typed text names no curve: nothing to show or edit until one is picked.
    lineVisible_->setEnabled(k >= 0);
    cbLineStyle_->setEnabled(k >= 0);
    btnLineColor_->setEnabled(k >= 0);
    if (k < 0) return;
    const auto i = static_cast<std::size_t>(k);
    // A style value without an entry leaves the list where it was, and look_ keeps the value
    // unless the user picks another style.
    if (look_.Styles[i] < kPenStyleCount) {
        // Unlike clicked, currentIndexChanged also fires for changes made by code. Blocked, it
        // does not run CBLineStyleChange(), which would write back the value just read.
        const QSignalBlocker block(cbLineStyle_);
        cbLineStyle_->setCurrentIndex(look_.Styles[i]);
    }
    // Needed even when the index stays the same: two solid curves share an entry but may differ in
    // colour. The open list has a viewport of its own, which the box's update() does not reach.
    cbLineStyle_->update();
    cbLineStyle_->view()->viewport()->update();
    lineVisible_->setChecked(look_.Visible[i]);
}

// Without a selected curve the click is dropped, so typed text cannot lead to a write at index -1.
void TPlotCfg::LineVisibleClick() {
    const int k = SelectedCurve();
    if (k >= 0) look_.Visible[static_cast<std::size_t>(k)] = lineVisible_->isChecked();
}

void TPlotCfg::CBLineStyleChange() {
    const int k = SelectedCurve();
    // -1 while the list has no current entry, hence the lower bound before the value is narrowed
    // to a byte.
    const int n = cbLineStyle_->currentIndex();
    if (k >= 0 && n >= 0 && n < kPenStyleCount)
        look_.Styles[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(n);
}

void TPlotCfg::BtnLineColorClick() {
    const int k = SelectedCurve();
    if (k >= 0) {
        const auto i = static_cast<std::size_t>(k);
        // Cancelling yields no colour and the stored one stays. The palette is passed along to
        // turn the stored value into a colour the dialog can start with.
        if (const auto chosen = dialogs_.chooseColor(WinColor(look_.Colors[i], palette()), this))
            look_.Colors[i] = WinColorValue(*chosen);
    }
    cbLineStyle_->update();
    cbLineStyle_->view()->viewport()->update();
}

// Changes the working copy only; the plot window keeps its title font until it applies Result().
void TPlotCfg::TitleFontClick() {
    if (const auto chosen = dialogs_.chooseFont(ToQFont(look_.TitleFont), this))
        look_.TitleFont = FromQFont(*chosen, look_.TitleFont);
}

void TPlotCfg::BtnAxFontClick() {
    if (const auto chosen = dialogs_.chooseFont(ToQFont(look_.AxisFont), this))
        look_.AxisFont = FromQFont(*chosen, look_.AxisFont);
}

// Returning true swallows the key before the field sees it. Only key presses pass here; text
// arriving another way, such as a drop or the context menu's paste, does not, so readers of the
// fields cannot count on digits.
bool TPlotCfg::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edLLen_ || watched == edLPres_) && event->type() == QEvent::KeyPress) {
        // Only the keys that type a character are filtered, as a key press
        // handler sees them; the keys are told apart by their code, since
        // under X11 Delete and the like carry texts of their own (U+007F).
        const auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        // These keys carry text too, such as a carriage return for Enter, but must get through, or
        // the fields would block OK, cancel and moving on.
        const bool dialogKey = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Tab ||
                               k == Qt::Key_Backtab;
        // Home to PageDown is an unbroken run of key codes that also holds End and the four
        // arrows.
        const bool editingKey = k == Qt::Key_Delete || k == Qt::Key_Insert ||
                                (k >= Qt::Key_Home && k <= Qt::Key_PageDown) || (k >= Qt::Key_F1 && k <= Qt::Key_F35);
        // Both the code and the typed character must be a digit; a key with the code of 7 that
        // types something else is refused.
        const bool digit = k >= Qt::Key_0 && k <= Qt::Key_9 && key->text().size() == 1 && key->text().front().isDigit();
        // Keys without text, such as Shift alone, pass. A letter, a minus sign or a decimal point
        // is swallowed.
        if (!key->text().isEmpty() && !dialogKey && !editingKey && !digit && k != Qt::Key_Backspace) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Serves the open list and the closed box alike. The painter belongs to the caller, who goes on
// using it for further entries, so pen and hints are put back at the end.
void TPlotCfg::CBLineStyleDrawItem(QPainter& painter, int n, const QRect& r, bool selected) {
    painter.save();
    const QPalette& pal = cbLineStyle_->palette();
    painter.fillRect(r, selected ? pal.brush(QPalette::Highlight) : pal.brush(QPalette::Base));
    const int k = SelectedCurve();
    // With no curve selected the patterns are drawn in the normal text colour, so the list stays
    // readable while disabled.
    const QColor color = k >= 0 ? WinColor(look_.Colors[static_cast<std::size_t>(k)], pal) : pal.color(QPalette::Text);
    const std::uint8_t style =
        n >= 0 && n < kPenStyleCount ? styleMap_[static_cast<std::size_t>(n)] : std::uint8_t{psSolid};
    painter.setPen(LinePen(color, style, 1));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The middle of the 17 rows: with r starting at row 3, the line lies on row 11, eight rows
    // from either end. Sideways two pixels stay free, so an entry 60 wide at 0 is drawn from 2 to
    // 57.
    const int y = r.top() + LineStyleBox::kItemHeight / 2;
    painter.drawLine(r.left() + 2, y, r.right() - 2, y);
    painter.restore();
}

}  // namespace tavo
