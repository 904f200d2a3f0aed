// THelp: the program's help window. It shows the German help pages of the
// program folder's help/ subfolder with a contents list, a full-text search
// and a browser with back and forward, and is opened by the help context
// numbers of the windows, by the "&Hilfe" menu and by F1.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "app/help/help_index.h"

class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavo {

// The page that explains the topic of a help context number, or an empty
// string when no page belongs to the number.
QString HelpPageForContext(int context);

// Every help context number that has a page of its own.
QList<int> HelpContexts();

// The help context of a widget: its own "helpContext" property or the first
// one up its chain of parents, else the number that belongs to the class of
// its window; 0 when neither is known.
int HelpContextOf(const QWidget* widget);

// The page that explains a widget's window: the page of its help context, or
// the page of a window that has no number (the instruments); empty when none.
QString HelpPageOf(const QWidget* widget);

class THelp : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char* kHelpOnHelpPage = "hilfe_benutzen.html";
    static constexpr const char* kTutorialPage = "beispiel.html";

    // `folder` holds the pages; DefaultFolder() is the one beside the program.
    explicit THelp(const QString& folder = DefaultFolder(), QWidget* parent = nullptr);
    ~THelp() override;

    static QString DefaultFolder();

    // ---- what the menu, F1 and the help buttons call ------------------------
    void ShowContents();
    // The page of the help context number; the contents page with a note in
    // the status line when no page belongs to it.
    void ShowContext(int context);
    // The search page, with `key` in the search field (searched at once when
    // it is not empty).
    void ShowSearch(const QString& key = QString());
    void ShowHelpOnHelp();
    void ShowTutorial();
    // A page of the folder, perhaps with a "#fragment".
    void ShowPage(const QString& target);

    // Runs the search for the field's text, fills the result list and opens
    // the best page; returns the number of pages found.
    int RunSearch();

    // ---- state and controls, for the tests ----------------------------------
    const HelpIndex& Index() const { return index_; }
    // The file name of the page shown, without folder and fragment.
    QString CurrentPage() const;
    QString StatusText() const;
    QTextBrowser* Browser() const { return browser_; }
    QTabWidget* Tabs() const { return tabs_; }
    QTreeWidget* ContentsList() const { return contents_; }
    QLineEdit* SearchField() const { return searchField_; }
    QPushButton* SearchButton() const { return searchButton_; }
    QListWidget* SearchResults() const { return results_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildContents();
    void openResult(int row);
    void highlight(const QString& query);
    void pageChanged(const QUrl& source);
    void showMissing(const QString& page);
    // Shown above a modal dialog when one is open, without blocking it, so
    // that the help of a dialog can be read while the dialog is used.
    void present();
    void placeBeside(const QWidget& dialog);
    // The first time it is shown: wholly on the screen, in its middle.
    void placeOnScreen();

    static constexpr int kWidth = 920;
    static constexpr int kHeight = 640;

    HelpIndex index_;
    QTabWidget* tabs_;
    QTreeWidget* contents_;
    QLineEdit* searchField_;
    QPushButton* searchButton_;
    QListWidget* results_;
    QTextBrowser* browser_;
    QString lastQuery_;
    bool placed_ = false;
};

// Opens the help for the window in front when F1 is pressed anywhere in the
// program: the page of HelpPageOf(), or the contents. F1 in the help window
// itself explains the help.
// Alt+H in a window without an Alt+H of its own opens the commands of the
// main window's "&Hilfe" menu there.
class HelpKeyFilter : public QObject {
public:
    explicit HelpKeyFilter(THelp& help, QObject* parent = nullptr);
    ~HelpKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHelpMenu(QWidget& window);

    QPointer<THelp> help_;
    QMenu* menu_ = nullptr;
};

}  // namespace tavo
