// The help pages as a whole: the contents list (the links in the lists of
// the contents page, in their order and nesting), every page's title and text, and the
// full-text search over them that does not mind how umlauts are typed.
#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace tavo {

// One line of the contents list: the link text and where it leads, a page
// file name relative to the help folder, perhaps with a "#fragment".
struct HelpContentsEntry {
    QString title;
    QString target;
    int level = 0;  // 0 for the top level, 1 for a line indented below it, ...
};

// A page that holds every word of a search, and how often they occur.
struct HelpSearchHit {
    QString page;
    QString title;
    int count = 0;
};

class HelpIndex {
public:
    static constexpr const char* kContentsPage = "inhalt.html";

    // Reads the pages of `folder` once; a missing folder gives an empty index.
    explicit HelpIndex(const QString& folder);

    const QString& Folder() const { return folder_; }

    // The links in the lists of the contents page, in document order.
    const QList<HelpContentsEntry>& Contents() const { return contents_; }

    // Every page file of the folder (*.html), the contents page first, then
    // in the order the contents list names them, the rest by name.
    QStringList Pages() const;

    bool HasPage(const QString& page) const;

    // The page's <title>, or its file name when it has none.
    QString PageTitle(const QString& page) const;

    // Pages that contain every word of `query`, the most hits first (a hit in
    // the title counts ten times), ties in the order of Pages().
    QList<HelpSearchHit> Search(const QString& query) const;

    // The words of a search text: split at blanks, quotes and punctuation
    // around a word dropped.
    static QStringList Words(const QString& query);

    // The pattern that finds `word` in a text, ignoring case and accepting
    // "ä", "ö", "ü", "ß" for "ae", "oe", "ue", "ss" and the other way round.
    static QRegularExpression WordPattern(const QString& word);

private:
    struct Page {
        QString file;
        QString title;
        QString text;
    };

    const Page* find(const QString& file) const;

    QString folder_;
    QList<Page> pages_;
    QList<HelpContentsEntry> contents_;
};

// Reads a help page as the browser does: UTF-8 HTML.
QString ReadHelpFile(const QString& path);

}  // namespace tavo
