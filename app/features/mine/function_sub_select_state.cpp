/*
 * Keeps an ordered selection over a list of items by storing positions, not the items themselves.
 * tap() changes the selection within the maximum, and answer() looks the positions up again to
 * build the text result.
 */
#include "features/mine/function_sub_select_state.h"

#include "core/l10n/app_strings.h"

FunctionSubSelectState::FunctionSubSelectState(QObject* parent)
    : QObject(parent)
{
}

void FunctionSubSelectState::setItems(const QVariantList& items)
{
    m_items = items;
    // The old positions would point at other items in the new list.
    m_ticked.clear();
    emit itemsChanged();
    emit tickedChanged();
}

void FunctionSubSelectState::setMaximum(int maximum)
{
    m_maximum = maximum;
    emit itemsChanged();
}

void FunctionSubSelectState::tap(int position)
{
    if (position < 0 || position >= m_items.size())
        return;
    if (m_ticked.removeOne(position)) {
        emit tickedChanged();
        return;
    }
    if (m_ticked.size() >= m_maximum) {
        emit toastRequested(AppStrings::maxSelectCount() + QString::number(m_maximum) + AppStrings::maxSelectSuffix());
        return;
    }
    m_ticked << position;
    emit tickedChanged();
}

QString FunctionSubSelectState::answer() const
{
    QStringList pieces;
    for (int position : m_ticked) {
        const QVariantMap item = m_items.value(position).toMap();
        // Ticking B (id 7) and then A (id 3) gives "B%7-A%3".
        pieces << item.value(QStringLiteral("name")).toString() + QLatin1Char('%') +
                      QString::number(item.value(QStringLiteral("id")).toLongLong());
    }
    return pieces.join(QLatin1Char('-'));
}
