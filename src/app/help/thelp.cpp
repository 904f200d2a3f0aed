/*
 * Shows the HTML help pages in a window, with a contents tree and a full-text search beside a text
 * browser, and works out which page belongs to a widget. Requests for a page go through ShowPage,
 * which brings the window forward, checks the page against the index and sets the browser's
 * source. The browser's sourceChanged signal then leads to pageChanged, which also follows links
 * and the history buttons and updates title, marks and tree. A search therefore marks its words
 * only after the page has been set. HelpKeyFilter turns F1 and Alt+H pressed in other windows into
 * calls on the help window.
 */
#include "app/help/thelp.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <utility>

namespace tavo {

namespace {

// Room for the frame and title bar the window manager adds around the help
// window, which it has not drawn yet when the window is placed.
constexpr int kFrameW = 16;
constexpr int kFrameH = 40;

struct ContextPage {
    int context;
    const char* page;
};

// The windows' help context numbers and the page that explains each.
constexpr ContextPage kContextPages[] = {
    {1000, "arbeitsflaeche.html"}, {1001, "parameter.html"},
    {1012, "hauptfenster.html"},   {1013, "messdaten.html"},
    {1014, "objekte.html"},        {1015, "plot_konfiguration.html"},
    {1020, "simulation.html"},     {1021, "simulationsparameter.html"},
    {1053, "einstellungen.html"},
};

// The windows' classes and the help context numbers that belong to them, for
// windows that do not carry a "helpContext" property. The instrument windows
// have no number but a page of their own.
struct ClassHelp {
    // Compared with the widget's own class name, namespace removed, so a subclass with its own
    // Q_OBJECT needs its own row.
    const char* className;
    // 0 where the row names its page directly; HelpContextOf then returns 0 although HelpPageOf
    // does find a page.
    int context;
    // Null means the page is looked up by the number, which must then have a row in kContextPages.
    const char* page;
};
constexpr ClassHelp kClassHelp[] = {
    {"TForm3", 1000, nullptr},           {"TParameter", 1001, nullptr},      {"TMainForm", 1012, nullptr},
    {"TXPlot", 1013, nullptr},           {"TCompBar", 1014, nullptr},        {"TPlotCfg", 1015, nullptr},
    {"TSimulation", 1020, nullptr},      {"TSimParameter", 1021, nullptr},   {"TSetupDlg", 1053, nullptr},
    {"TMPoti", 0, "potentiometer.html"}, {"TMScope", 0, "oszilloskop.html"}, {"TMVolt", 0, "voltmeter.html"},
};

// Item data role under which both the tree lines and the search results keep the page to open; a
// tree line's target may carry a "#fragment".
constexpr int kPageRole = Qt::UserRole;

// Keeps the part after the last "::", so "tavo::TParameter" gives "TParameter"; a name without a
// namespace comes back whole.
QString withoutNamespace(const char* className) {
    const QString name = QString::fromLatin1(className);
    return name.section(QStringLiteral("::"), -1);
}

QString escaped(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

// An unknown number gives an empty string, which ShowContext and the key filter answer by showing
// the contents page.
QString HelpPageForContext(int context) {
    for (const auto& c : kContextPages)
        if (c.context == context) return QString::fromLatin1(c.page);
    return {};
}

QList<int> HelpContexts() {
    QList<int> result;
    for (const auto& c : kContextPages) result.append(c.context);
    return result;
}

namespace {

// Climbs from the widget through its parents, and the nearest positive number wins. A widget
// without the property fails the conversion and is passed over. The climb does not stop at a
// window's edge: a dialog's parent window is asked too.
int contextProperty(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        bool ok = false;
        const int context = w->property("helpContext").toInt(&ok);
        if (ok && context > 0) return context;
    }
    return 0;
}

// The same climb by class name. The result points into the constant table, so nobody has to free
// it; null means that neither the widget nor a parent is listed.
const ClassHelp* classHelp(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = withoutNamespace(w->metaObject()->className());
        for (const auto& c : kClassHelp)
            if (name == QLatin1String(c.className)) return &c;
    }
    return nullptr;
}

}  // namespace

int HelpContextOf(const QWidget* widget) {
    // The property is sought along the whole parent chain before any class is looked at, so a
    // number set on an outer window takes precedence over the class of an inner one.
    if (const int context = contextProperty(widget)) return context;
    const ClassHelp* c = classHelp(widget);
    return c ? c->context : 0;
}

QString HelpPageOf(const QWidget* widget) {
    // A number without a page ends the search here with an empty result; the class table is not
    // tried as well.
    if (const int context = contextProperty(widget)) return HelpPageForContext(context);
    const ClassHelp* c = classHelp(widget);
    if (!c) return {};
    // TMPoti yields "potentiometer.html" straight from its row, while TParameter goes by way of
    // 1001 to "parameter.html".
    return c->page ? QString::fromLatin1(c->page) : HelpPageForContext(c->context);
}

THelp::THelp(const QString& folder, QWidget* parent) : QMainWindow(parent), index_(folder) {
    setObjectName(QStringLiteral("Help"));
    setWindowTitle(QStringLiteral("Hilfe"));
    resize(kWidth, kHeight);

    // Left: contents and search on two tabs; right: the page.
    tabs_ = new QTabWidget;
    contents_ = new QTreeWidget;
    contents_->setObjectName(QStringLiteral("ContentsList"));
    contents_->setHeaderHidden(true);
    contents_->setRootIsDecorated(true);
    // The contents must stay the first tab, because ShowSearch selects the search page by its
    // index, 1.
    tabs_->addTab(contents_, QStringLiteral("&Inhalt"));

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* searchLabel = new QLabel(QStringLiteral("Gesuchte &Wörter:"));
    searchField_ = new QLineEdit;
    searchField_->setObjectName(QStringLiteral("SearchField"));
    searchField_->setClearButtonEnabled(true);
    searchLabel->setBuddy(searchField_);
    searchButton_ = new QPushButton(QStringLiteral("&Suchen"));
    searchButton_->setObjectName(QStringLiteral("SearchButton"));
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(searchField_, 1);
    fieldRow->addWidget(searchButton_);
    results_ = new QListWidget;
    results_->setObjectName(QStringLiteral("SearchResults"));
    auto* resultsLabel = new QLabel(QStringLiteral("Gefundene &Seiten:"));
    resultsLabel->setBuddy(results_);
    searchLayout->addWidget(searchLabel);
    searchLayout->addLayout(fieldRow);
    searchLayout->addWidget(resultsLabel);
    searchLayout->addWidget(results_, 1);
    tabs_->addTab(searchPage, QStringLiteral("S&uchen"));

    browser_ = new QTextBrowser;
    browser_->setObjectName(QStringLiteral("Browser"));
    // Relative names in the pages, such as those of images, are looked up in the help folder.
    browser_->setSearchPaths({folder});
    browser_->setOpenExternalLinks(false);

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs_);
    splitter->addWidget(browser_);
    // The page takes the extra width when the window grows; the tabs, with a stretch of 0, keep
    // theirs.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 600});
    setCentralWidget(splitter);

    auto* bar = addToolBar(QStringLiteral("Hilfe"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* home = bar->addAction(QStringLiteral("&Inhalt"), this, &THelp::ShowContents);
    home->setToolTip(QStringLiteral("Inhaltsübersicht der Hilfe anzeigen"));
    QAction* back = bar->addAction(QStringLiteral("&Zurück"), browser_, &QTextBrowser::backward);
    back->setShortcut(QKeySequence::Back);
    // Back and forward start disabled because no page has been visited yet; the browser's
    // availability signals switch them from then on.
    back->setEnabled(false);
    QAction* forward = bar->addAction(QStringLiteral("&Vorwärts"), browser_, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    // Passes on the text already in the field, so calling the command again repeats the last
    // search instead of emptying the field.
    QAction* search = bar->addAction(QStringLiteral("&Suchen..."), this, [this] { ShowSearch(searchField_->text()); });
    search->setShortcut(QKeySequence::Find);
    search->setToolTip(QStringLiteral("Hilfe zu einem Thema suchen"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("&Hilfe benutzen"), this, &THelp::ShowHelpOnHelp)
        ->setToolTip(QStringLiteral("Hilfe zur Benutzung des Hilfesystems"));
    bar->addAction(QStringLiteral("&Beispiel"), this, &THelp::ShowTutorial)
        ->setToolTip(QStringLiteral("Schritt für Schritt: das Beispiel eines PID-Regelkreises"));
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &THelp::pageChanged);
    // The signal comes with an empty link when the mouse leaves one, which clears the message.
    connect(browser_, &QTextBrowser::highlighted, this,
            [this](const QUrl& link) { statusBar()->showMessage(link.isEmpty() ? QString() : link.fileName()); });

    // Activation serves the keyboard and itemClicked the single mouse click, so both ways open the
    // line's page.
    connect(contents_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { ShowPage(item->data(0, kPageRole).toString()); });
    connect(contents_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowPage(item->data(0, kPageRole).toString()); });
    connect(searchField_, &QLineEdit::returnPressed, this, &THelp::RunSearch);
    connect(searchButton_, &QPushButton::clicked, this, &THelp::RunSearch);
    connect(results_, &QListWidget::itemActivated, this, [this](QListWidgetItem* i) { openResult(results_->row(i)); });
    connect(results_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { openResult(results_->row(i)); });

    buildContents();
    // The first call creates the status bar; doing it here keeps the page area from shrinking when
    // the first message appears.
    statusBar();
}

THelp::~THelp() = default;

// Needs the application object to exist, since the folder is found next to the executable.
QString THelp::DefaultFolder() { return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help")); }

void THelp::buildContents() {
    contents_->clear();
    QList<QTreeWidgetItem*> parents;  // the last item of each level
    for (const auto& entry : index_.Contents()) {
        // An entry can be at most one level below the one before it: after a level 0 entry the
        // list holds one item, so a level 2 entry is treated as level 1.
        const int level = std::min<int>(entry.level, int(parents.size()));
        // Cuts the path back to the new entry's ancestors, so that the last one left is its
        // parent. With levels 0, 1, 1 the third entry shortens the list from two items to one and
        // hangs below the first.
        parents.resize(level);
        auto* item = parents.isEmpty() ? new QTreeWidgetItem(contents_) : new QTreeWidgetItem(parents.last());
        item->setText(0, entry.title);
        item->setData(0, kPageRole, entry.target);
        parents.append(item);
    }
    contents_->expandAll();
}

void THelp::present() {
    // A modal dialog blocks every window but those that stand on it. While
    // one is open the help window stands on it as its transient: the window
    // manager keeps the page above the dialog, and neither blocks the other,
    // so the page can be read and scrolled while the dialog is filled in.
    QWidget* dialog = QApplication::activeModalWidget();
    // The help window cannot be its own transient parent.
    if (dialog == this) dialog = nullptr;
    if (windowModality() != Qt::NonModal) {
        // Qt applies a changed modality only when a window is shown anew, so it is hidden first
        // and shown again below.
        hide();
        setWindowModality(Qt::NonModal);
    }
    if (isMinimized()) showNormal();
    // Read after the steps above on purpose: a window just hidden for its modality counts as newly
    // opened, one restored from the task bar as already visible.
    const bool wasVisible = isVisible();
    // Centred only the first time; after that the window keeps the place the person gave it,
    // unless it opens beside a dialog.
    if (!placed_) {
        placed_ = true;
        placeOnScreen();
    }
    // Without a dialog this is null, which also releases the window from a dialog it stood on
    // earlier.
    QWindow* owner = dialog ? dialog->window()->windowHandle() : nullptr;
    winId();  // the native window, to hang it on the dialog before it shows
    if (windowHandle()->transientParent() != owner) windowHandle()->setTransientParent(owner);
    // Comes after placeOnScreen because it changes only the width and the horizontal position. A
    // window already in sight is not moved.
    if (dialog && !wasVisible) placeBeside(*dialog);
    show();
    raise();
    activateWindow();
}

void THelp::placeBeside(const QWidget& dialog) {
    // Standing above the dialog, the page would hide it: it goes beside it,
    // on the side with more room, when there is room for a readable page.
    constexpr int kMinWidth = 400;
    QScreen* screen = dialog.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect box = dialog.frameGeometry();
    const int roomLeft = box.left() - area.left();
    const int roomRight = area.right() - box.right();
    // On a screen 1920 wide, a dialog frame from 700 to 1199 leaves 700 on the left and 720 on the
    // right; less the frame, 704 remain for the page.
    const int room = std::max(roomLeft, roomRight) - kFrameW;
    if (room < kMinWidth) return;
    const int w = std::min(kWidth, room);
    resize(w, height());
    // In a narrow window the page, not the contents, gets the room.
    if (auto* splitter = findChild<QSplitter*>(); splitter && w < kWidth) splitter->setSizes({w / 3, w - w / 3});
    // Equal room goes to the right. On the left the frame's width is taken off too: a dialog at
    // 1000 and a width of 700 give 284.
    const int x = roomRight >= roomLeft ? box.right() + 1 : box.left() - w - kFrameW;
    move(x, y());
}

void THelp::placeOnScreen() {
    const QWidget* front = QApplication::activeWindow();
    // With no active window of the program, the screen under the mouse pointer is used, and
    // failing that the primary one.
    QScreen* screen = front ? front->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Left to itself a window manager may put the window where its lower
    // part hangs below the screen; it goes in the middle of the screen of
    // the window in front, as large as it fits.
    const QRect area = screen->availableGeometry();
    const QSize size(std::min(kWidth, area.width() - kFrameW), std::min(kHeight, area.height() - kFrameH));
    resize(size);
    // Half of what remains beside window and frame goes on each side: an area 1000 wide and a
    // window of 784 leave 200, so it starts 100 from the edge.
    move(area.left() + (area.width() - kFrameW - size.width()) / 2,
         area.top() + (area.height() - kFrameH - size.height()) / 2);
}

void THelp::ShowPage(const QString& target) {
    // Comes before the check, so that the message about a missing page is seen as well.
    present();
    const QString page = target.section(QLatin1Char('#'), 0, 0);
    if (!index_.HasPage(page)) {
        showMissing(page);
        return;
    }
    QUrl url = QUrl::fromLocalFile(QDir(index_.Folder()).filePath(page));
    // Everything after the first "#". It has to be set separately, because fromLocalFile would
    // take a "#" as part of the file name.
    const QString fragment = target.section(QLatin1Char('#'), 1);
    if (!fragment.isEmpty()) url.setFragment(fragment);
    browser_->setSource(url);
}

void THelp::showMissing(const QString& page) {
    // No source is set here, so pageChanged does not run for this text; the title and the status
    // message are set by hand below.
    browser_->clearHistory();
    browser_->setHtml(QStringLiteral("<h2>Hilfeseite fehlt</h2><p>Die Hilfeseite „%1“ ist im Hilfeordner „%2“ "
                                     "nicht vorhanden. Die Hilfeseiten gehören in den Ordner <i>help</i> neben "
                                     "dem Programm.</p>")
                          .arg(escaped(page), escaped(QDir::toNativeSeparators(index_.Folder()))));
    setWindowTitle(QStringLiteral("Hilfe"));
    statusBar()->showMessage(QStringLiteral("Die Hilfeseite „%1“ fehlt.").arg(page));
}

void THelp::ShowContents() {
    tabs_->setCurrentWidget(contents_);
    ShowPage(QString::fromLatin1(HelpIndex::kContentsPage));
}

void THelp::ShowContext(int context) {
    const QString page = HelpPageForContext(context);
    if (page.isEmpty()) {
        ShowContents();
        // Must follow ShowContents: loading the page runs pageChanged, which clears the status
        // bar.
        statusBar()->showMessage(QStringLiteral("Zum Hilfethema %1 gibt es keine eigene Seite.").arg(context));
        return;
    }
    tabs_->setCurrentWidget(contents_);
    ShowPage(page);
}

void THelp::ShowSearch(const QString& key) {
    present();
    tabs_->setCurrentIndex(1);
    // On first use the browser is still empty; the contents page fills it until a result is
    // opened.
    if (browser_->source().isEmpty()) ShowPage(QString::fromLatin1(HelpIndex::kContentsPage));
    searchField_->setText(key);
    searchField_->selectAll();
    searchField_->setFocus();
    // A blank key only leaves the cursor in the field, ready for typing.
    if (!key.trimmed().isEmpty()) RunSearch();
}

void THelp::ShowHelpOnHelp() {
    tabs_->setCurrentWidget(contents_);
    ShowPage(QString::fromLatin1(kHelpOnHelpPage));
}

void THelp::ShowTutorial() {
    tabs_->setCurrentWidget(contents_);
    ShowPage(QString::fromLatin1(kTutorialPage));
}

// Returns the number of pages found, 0 also when the text holds no word to look for.
int THelp::RunSearch() {
    const QString query = searchField_->text();
    results_->clear();
    const auto hits = index_.Search(query);
    // Kept because the person may type something else before clicking a result; the marks must fit
    // the search that filled the list.
    lastQuery_ = query;
    if (HelpIndex::Words(query).isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Bitte ein Wort eingeben, nach dem gesucht werden soll."));
        return 0;
    }
    for (const auto& hit : hits) {
        auto* item = new QListWidgetItem(hit.title, results_);
        item->setData(kPageRole, hit.page);
        item->setToolTip(QStringLiteral("%1 Treffer").arg(hit.count));
    }
    if (hits.isEmpty()) {
        statusBar()->showMessage(
            QStringLiteral("Keine Seite enthält „%1“.").arg(HelpIndex::Words(query).join(QLatin1Char(' '))));
        return 0;
    }
    statusBar()->showMessage(hits.size() == 1 ? QStringLiteral("1 Seite gefunden.")
                                              : QStringLiteral("%1 Seiten gefunden.").arg(hits.size()));
    results_->setCurrentRow(0);
    // Selecting a row sends neither of the signals that open a result, so the first page is opened
    // explicitly.
    openResult(0);
    return int(hits.size());
}

void THelp::openResult(int row) {
    QListWidgetItem* item = results_->item(row);
    if (!item) return;
    // Loading the page clears the status bar, so the number of pages found is saved and put back
    // at the end.
    const QString message = statusBar()->currentMessage();
    ShowPage(item->data(kPageRole).toString());
    // Only after ShowPage, since pageChanged removes all marks.
    highlight(lastQuery_);
    statusBar()->showMessage(message);
}

void THelp::highlight(const QString& query) {
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 236, 120));
    QTextCursor first;
    for (const QString& word : HelpIndex::Words(query)) {
        const QRegularExpression re = HelpIndex::WordPattern(word);
        // Each search starts behind the previous match and ends with a null cursor once there is
        // none left.
        for (QTextCursor c = browser_->document()->find(re); !c.isNull(); c = browser_->document()->find(re, c)) {
            marks.append({c, format});
            // The earliest match of all words, not the first word's: with matches ending at 120
            // for one word and 45 for the next, the view goes to the one at 45.
            if (first.isNull() || c.position() < first.position()) first = c;
        }
    }
    browser_->setExtraSelections(marks);
    if (!first.isNull()) {
        // Scrolled to, not selected: a selection would hide the mark's colour.
        QTextCursor at(browser_->document());
        at.setPosition(first.selectionStart());
        browser_->setTextCursor(at);
        browser_->ensureCursorVisible();
    }
}

void THelp::pageChanged(const QUrl& source) {
    // Marks of a search belong to the page they were found on.
    browser_->setExtraSelections({});
    // The index knows pages by bare file name, so folder and fragment are dropped.
    const QString page = QFileInfo(source.toLocalFile()).fileName();
    setWindowTitle(QStringLiteral("Hilfe - %1").arg(index_.PageTitle(page)));
    statusBar()->clearMessage();
    // Follow the page in the contents list.
    const QString target = source.hasFragment() ? page + QLatin1Char('#') + source.fragment() : page;
    QTreeWidgetItem* best = nullptr;
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        const QString t = (*it)->data(0, kPageRole).toString();
        if (t == target) {
            best = *it;
            break;
        }
        // Remembers the first line for the same file, but the loop goes on: for "a.html#b" a line
        // "a.html" serves only until a line "a.html#b" turns up.
        if (!best && t.section(QLatin1Char('#'), 0, 0) == page) best = *it;
    }
    if (best) {
        // Changing the current item neither clicks nor activates it, so this does not call
        // ShowPage again.
        contents_->setCurrentItem(best);
        contents_->scrollToItem(best);
    } else {
        // A page without a line of its own (the contents page): no line
        // pretends to be it.
        contents_->setCurrentItem(nullptr);
        contents_->clearSelection();
    }
}

QString THelp::CurrentPage() const {
    const QUrl source = browser_->source();
    return source.isEmpty() ? QString() : QFileInfo(source.toLocalFile()).fileName();
}

QString THelp::StatusText() const { return statusBar()->currentMessage(); }

void THelp::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

HelpKeyFilter::HelpKeyFilter(THelp& help, QObject* parent) : QObject(parent), help_(&help) {}

// The menu is created without a parent, so it is deleted here; it is null if Alt+H was never used.
// The help window is not owned.
HelpKeyFilter::~HelpKeyFilter() { delete menu_; }

void HelpKeyFilter::showHelpMenu(QWidget& window) {
    // The items and letters of the main window's "&Hilfe" menu.
    if (!menu_) {
        // Built at the first Alt+H and then reused for every window.
        menu_ = new QMenu;
        auto add = [this](const char* text, const char* hint, std::function<void(THelp&)> command) {
            QAction* a = menu_->addAction(QString::fromUtf8(text));
            a->setStatusTip(QString::fromUtf8(hint));
            // The command runs when an item is chosen, perhaps long after the menu was built, so
            // help_ is tested at that moment.
            connect(a, &QAction::triggered, this, [this, command] {
                if (help_) command(*help_);
            });
        };
        add("&Inhalt", "Inhaltsübersicht der Hilfe anzeigen", [](THelp& h) { h.ShowContents(); });
        add("&Suchen...", "Hilfe zu einem Thema suchen", [](THelp& h) { h.ShowSearch(); });
        add("&Hilfe benutzen", "Hilfe zur Benutzung des Hilfesystems", [](THelp& h) { h.ShowHelpOnHelp(); });
        menu_->addSeparator();
        add("&Beispiel", "", [](THelp& h) { h.ShowTutorial(); });
    }
    // popup returns at once, so the key event is finished while the menu is still open.
    menu_->popup(window.mapToGlobal(QPoint(0, 0)));
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !help_) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // An Alt+H that reaches a widget found no menu bar or button of its own
    // window to take it: the "&Hilfe" menu is the main window's.
    if (key->key() == Qt::Key_H && key->modifiers() == Qt::AltModifier) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A held key is swallowed without opening the menu again. An object that is no widget,
        // such as a QWindow, gets false, so the event can travel on to the widget.
        if (!widget || key->isAutoRepeat()) return widget != nullptr;
        showHelpMenu(*widget->window());
        return true;
    }
    if ((key->key() != Qt::Key_F1 && key->key() != Qt::Key_Help) || key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return QObject::eventFilter(watched, event);
    // Holding the key down opens the page once.
    if (key->isAutoRepeat()) return true;
    // F1 pressed in the help window itself explains how to use the help.
    if (widget->window() == help_->window()) {
        help_->ShowHelpOnHelp();
        return true;
    }
    const QString page = HelpPageOf(widget);
    if (page.isEmpty())
        help_->ShowContents();
    else
        help_->ShowPage(page);
    // True ends the key event here, so the widget does not see the F1.
    return true;
}

}  // namespace tavo
