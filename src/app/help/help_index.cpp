/*
 * Loads a folder of HTML help pages into memory and answers which pages exist, what they are
 * called, what the contents page lists and which pages hold given words. The constructor does all
 * the reading and then sorts the pages, and results that list pages follow that order. Search cuts
 * the query into words, turns each into a pattern and counts its matches in text and title. Page
 * names may carry a fragment, which is cut off before the lookup.
 */
#include "app/help/help_index.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <algorithm>

namespace tavo {

namespace {

QString pageOf(const QString& target) { return target.section(QLatin1Char('#'), 0, 0); }

// Only links inside the help folder belong in the contents list.
bool isLocalLink(const QString& href) { return !href.isEmpty() && QUrl(href).scheme().isEmpty(); }

QList<HelpContentsEntry> readContents(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    QList<HelpContentsEntry> entries;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The contents are the page's lists; a link in running text is not an entry.
        if (!block.textList()) continue;
        // Qt gives an outermost list indent 1, so that becomes level 0, and a list inside it level
        // 1.
        const int level = std::max(0, block.textList()->format().indent() - 1);
        QString lastHref;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            if (!isLocalLink(href)) {
                // Other text between two links ends the run, so two links to the same page with
                // text between them stay two entries.
                lastHref.clear();
                continue;
            }
            // A link whose text changes format is split into several fragments.
            if (href == lastHref && !entries.isEmpty()) {
                entries.last().title += fragment.text();
            } else {
                entries.append({fragment.text(), href, level});
            }
            lastHref = href;
        }
    }
    // Only now is each title whole; trimming the fragments one by one would lose the blanks
    // between them.
    for (auto& e : entries) e.title = e.title.simplified();
    return entries;
}

// The digraphs that stand for umlauts and sharp s, both ways round.
struct Spelling {
    QString plain;
    QChar letter;
};
const Spelling kSpellings[] = {{QStringLiteral("ae"), QChar(0xE4)},
                               {QStringLiteral("oe"), QChar(0xF6)},
                               {QStringLiteral("ue"), QChar(0xFC)},
                               {QStringLiteral("ss"), QChar(0xDF)}};

}  // namespace

QString ReadHelpFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

HelpIndex::HelpIndex(const QString& folder) : folder_(folder) {
    const QDir dir(folder);
    QStringList files = dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        QTextDocument doc;
        doc.setHtml(ReadHelpFile(dir.filePath(file)));
        QString title = doc.metaInformation(QTextDocument::DocumentTitle).simplified();
        if (title.isEmpty()) title = file;
        pages_.append({file, title, doc.toPlainText()});
        if (file == QLatin1String(kContentsPage)) contents_ = readContents(ReadHelpFile(dir.filePath(file)));
    }
    // The order a reader meets them: the contents page, then as listed.
    QStringList order{QString::fromLatin1(kContentsPage)};
    for (const auto& e : contents_) {
        const QString page = pageOf(e.target);
        if (!order.contains(page)) order.append(page);
    }
    // Pages not named in the contents all get the rank order.size(), one past the last, and the
    // stable sort leaves them by name as entryList gave them. With a.html, b.html and inhalt.html,
    // where the contents name only b.html, the result is inhalt, b, a.
    std::stable_sort(pages_.begin(), pages_.end(), [&](const Page& a, const Page& b) {
        auto rank = [&](const QString& f) {
            const auto i = order.indexOf(f);
            return i < 0 ? order.size() : i;
        };
        return rank(a.file) < rank(b.file);
    });
}

const HelpIndex::Page* HelpIndex::find(const QString& file) const {
    const QString page = pageOf(file);
    for (const auto& p : pages_)
        if (p.file == page) return &p;
    return nullptr;
}

QStringList HelpIndex::Pages() const {
    QStringList result;
    for (const auto& p : pages_) result.append(p.file);
    return result;
}

bool HelpIndex::HasPage(const QString& page) const { return find(page) != nullptr; }

QString HelpIndex::PageTitle(const QString& page) const {
    const Page* p = find(page);
    return p ? p->title : pageOf(page);
}

QStringList HelpIndex::Words(const QString& query) {
    QStringList words;
    for (QString w : query.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Quotes and sentence marks around a word are not part of it.
        static const QRegularExpression edges(QStringLiteral("^[\\p{P}\\p{S}]+|[\\p{P}\\p{S}]+$"));
        // A word made of marks alone, such as a single dash, is empty after this and is dropped;
        // marks inside a word stay, as in PID-Regler.
        const QString trimmed = w.remove(edges);
        if (!trimmed.isEmpty()) words.append(trimmed);
    }
    return words;
}

// Walks the word and puts an alternative wherever a spelling pair begins. Größe and Groesse both
// give gr(?:oe|ö)(?:ss|ß)e, so either finds both.
QRegularExpression HelpIndex::WordPattern(const QString& word) {
    const QString folded = word.toCaseFolded();
    QString pattern;
    for (qsizetype i = 0; i < folded.size();) {
        bool done = false;
        for (const auto& s : kSpellings) {
            const QString letter(s.letter);
            // At the last character mid gives just that one, which equals no digraph, so the step
            // of two cannot run past the end.
            if (folded.mid(i, 2) == s.plain || folded.at(i) == s.letter) {
                pattern += QStringLiteral("(?:%1|%2)").arg(s.plain, letter);
                i += folded.at(i) == s.letter ? 1 : 2;
                done = true;
                break;
            }
        }
        if (!done) {
            pattern += QRegularExpression::escape(QString(folded.at(i)));
            ++i;
        }
    }
    return QRegularExpression(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

QList<HelpSearchHit> HelpIndex::Search(const QString& query) const {
    const QStringList words = Words(query);
    QList<HelpSearchHit> hits;
    // Without this, a query of blanks or marks would have no pattern to fail, and every page would
    // count as a hit.
    if (words.isEmpty()) return hits;
    QList<QRegularExpression> patterns;
    for (const auto& w : words) patterns.append(WordPattern(w));
    for (const auto& page : pages_) {
        int total = 0;
        bool all = true;
        for (const auto& re : patterns) {
            const int inText = int(page.text.count(re));
            const int inTitle = int(page.title.count(re));
            if (inText + inTitle == 0) {
                all = false;
                break;
            }
            // Three matches in the text and one in the title add 13. The patterns have no word
            // boundaries, so regler is also found inside Reglers.
            total += inText + 10 * inTitle;
        }
        if (all) hits.append({page.file, page.title, total});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    return hits;
}

}  // namespace tavo
