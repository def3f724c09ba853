/*
 * Turns a list of notes and two sets of ids into rows for a QML view. setItems() compares the new
 * list with the old by position and reports the smallest change at the end plus a redraw of the
 * rest, while setMarks() only redraws. data() works out texts, marks and icons when the view asks,
 * so nothing drawn is stored and a redraw picks up the current state.
 */
#include "features/abo/abo_note_list_model.h"

#include "features/abo/abo_time_text.h"

#include <QHash>

#include <algorithm>

AboNoteListModel::AboNoteListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int AboNoteListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent must answer 0.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QHash<int, QByteArray> AboNoteListModel::roleNames() const
{
    // Delegates bind to these names, so renaming one breaks the QML without a compile error.
    return {{ItemIdRole, "itemId"},     {ContentRole, "content"},     {CrossedOutRole, "crossedOut"},
            {SelectedRole, "selected"}, {TimeLabelRole, "timeLabel"}, {OriginIconRole, "originIcon"}};
}

QString AboNoteListModel::originIconOf(const QString& come)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("Abo12"), QStringLiteral("sub_bar_abo.png")},
        {QStringLiteral("Todo"), QStringLiteral("sub_bar_todo.png")},
        {QStringLiteral("Goal"), QStringLiteral("sub_bar_goal.png")},
        {QStringLiteral("Strategy"), QStringLiteral("sub_bar_strategy.png")},
        {QStringLiteral("StoryNote"), QStringLiteral("sub_bar_story_note.png")},
        {QStringLiteral("Wisdom"), QStringLiteral("sub_bar_wisdom.png")},
    };
    const QString name = icons.value(come);
    // An unknown key gives an empty string and not the bare folder path, which an image would try
    // to load.
    return name.isEmpty() ? QString() : QStringLiteral("qrc:/qt/qml/Marlowfen/assets/ui/") + name;
}

QVariant AboNoteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const AboItem& item = m_items.at(index.row());
    switch (role) {
    case ItemIdRole:
        return item.itemId;
    case ContentRole:
        // A note "Milk\nBread" shows as "Milk"; the full text stays with the item.
        return item.content.section(QLatin1Char('\n'), 0, 0).left(kRowTextMax);
    case CrossedOutRole:
        return m_crossedOut.contains(item.itemId);
    case SelectedRole:
        return m_selected.contains(item.itemId);
    case TimeLabelRole:
        return AboTimeText::timeLabel(item.editTime);
    case OriginIconRole:
        return m_showOrigin ? originIconOf(item.come) : QString();
    default:
        return {};
    }
}

void AboNoteListModel::setItems(const QList<AboItem>& items, bool showOrigin)
{
    const qsizetype before = m_items.size();
    const qsizetype after = items.size();
    const qsizetype kept = std::min(before, after);
    // Must be worked out before m_items is replaced. A changed showOrigin counts as a difference
    // even for equal notes, because their icons change.
    const bool keptSame =
        showOrigin == m_showOrigin && std::equal(items.begin(), items.begin() + kept, m_items.begin());
    m_showOrigin = showOrigin;
    // Rows only come and go at the end and the rows kept are redrawn, so the view keeps its scroll position.
    if (after > before) {
        // The view needs the begin call before the data changes and the end call after it. Going
        // from 20 to 40 notes inserts rows 20 to 39.
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after) - 1);
        m_items = items;
        endInsertRows();
    } else if (after < before) {
        // Deleting the fourth of 20 notes is reported as removing row 19; rows 0 to 18 then no
        // longer match and are redrawn with their new notes.
        beginRemoveRows({}, static_cast<int>(after), static_cast<int>(before) - 1);
        m_items = items;
        endRemoveRows();
    } else {
        m_items = items;
    }
    if (!keptSame && kept > 0)
        emit dataChanged(index(0), index(static_cast<int>(kept) - 1));
    if (after != before)
        emit countChanged();
}

void AboNoteListModel::setMarks(const QSet<qint64>& crossedOut, const QSet<qint64>& selected)
{
    // The page calls this after every sync, so unchanged sets must not cost a redraw.
    if (crossedOut == m_crossedOut && selected == m_selected)
        return;
    m_crossedOut = crossedOut;
    m_selected = selected;
    // An index range needs at least one row; naming the two roles spares the view from asking for
    // texts and icons again.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_items.size()) - 1), {CrossedOutRole, SelectedRole});
}
