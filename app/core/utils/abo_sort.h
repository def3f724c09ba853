#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

// The one order of plate notes (and team todo items): digit-led texts, then Latin-letter-led texts without regard
// to case, then everything else with Chinese texts grouped by the pinyin initial of their first character.

// 1 when the trimmed text begins with an ASCII digit, 2 with an ASCII letter, else 3 (the empty text too).
int aboContentGroup(const QString& text);

// The trimmed text for digit-led texts, lower-cased for letter-led ones; otherwise the pinyin initial of the
// first code unit, or that code unit itself when it has none. Empty for a text of blanks.
QString aboSortKey(const QString& text);

// Negative, zero or positive as a sorts before, with or after b; zero only for identical texts.
int compareAboContent(const QString& a, const QString& b);

// The capital pinyin initial of a Chinese character of the table, else 0.
char pinyinInitialOf(QChar c);

// Sorts items by compareAboContent on contentOf(item), computing each item's group and key once.
template <typename T, typename ContentOf>
void sortByAboContent(QList<T>& items, ContentOf contentOf)
{
    struct Entry {
        int group;
        QString key;
        QString content;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString content = contentOf(items[i]);
        entries.push_back({aboContentGroup(content), aboSortKey(content), std::move(content), i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (const int byKey = QString::compare(a.key, b.key, Qt::CaseSensitive); byKey != 0)
            return byKey < 0;
        return QString::compare(a.content, b.content, Qt::CaseSensitive) < 0;
    });
    QList<T> sorted;
    sorted.reserve(items.size());
    for (const Entry& e : entries)
        sorted.push_back(std::move(items[e.index]));
    items = std::move(sorted);
}
