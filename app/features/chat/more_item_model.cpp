/*
 * Builds the panel's fixed list of cells and serves it in two shapes: as a flat list model through
 * rowCount, data and roleNames, and as ready slices through page(). Both read m_items, which is
 * replaced as a whole when the lecture flag changes, so the two shapes agree on order and content.
 * The share fields of a cell reach neither the roles nor the page maps; items() is the way to
 * them.
 */
#include "features/chat/more_item_model.h"

#include "core/l10n/app_strings.h"

#include <QVariantMap>

namespace {

QString ui(const char* name) { return QStringLiteral("assets/ui/") + QLatin1String(name); }

} // namespace

MoreItemModel::MoreItemModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_items(items(false))
{
}

QList<MoreItem> MoreItemModel::items(bool lecture)
{
    // The order here is the order of the rows and so decides the page: the first ten entries fill
    // page 0 and the eleventh, space48, starts page 1. Entries with shareType 0 carry no share
    // text or image.
    QList<MoreItem> list = {
        {"img48", ui("img48.jpg"), AppStrings::chatWidgetPictures(), 0, {}, {}},
        {"happy48", ui("happy48.png"), AppStrings::chatWidgetHappyValue(), 0, {}, {}},
        {"sport48", ui("sport48.jpg"), AppStrings::chatWidgetSport(), 15, AppStrings::shareSportContent(),
         ui("share_sport.png")},
        {"family48", ui("family48.png"), AppStrings::chatWidgetFamily(), 18, AppStrings::shareFamilyContent(),
         ui("share_family.png")},
        {"water48", ui("water48.png"), AppStrings::chatWidgetWater(), 19, AppStrings::shareWaterContent(),
         ui("share_water.png")},
        {"crossout48", ui("crossout48.png"), QStringLiteral("Cross Out"), 30, AppStrings::shareCrossOutContent(),
         ui("share_crossout.png")},
        {"earth48", ui("earth48.png"), AppStrings::chatWidgetEarth(), 20, AppStrings::shareEarthContent(),
         ui("share_earth.jpg")},
        {"learn48", ui("learn48.png"), AppStrings::chatWidgetLearn(), 22, AppStrings::shareLearnContent(),
         ui("share_learn.jpg")},
        {"quiet48", ui("quiet48.jpg"), AppStrings::chatWidgetQuiet(), 26, AppStrings::shareQuietContent(),
         ui("share_quiet.jpg")},
        {"meditation48", ui("meditation48.jpg"), AppStrings::chatWidgetMeditation(), 27,
         AppStrings::shareMeditationContent(), ui("share_meditation.jpg")},
        {"space48", ui("space48.png"), AppStrings::chatWidgetSpace(), 21, AppStrings::shareSpaceContent(),
         ui("share_space.jpg")},
    };
    // Appended last so that no other cell moves: it becomes row 11, the second cell of page 1, and
    // the page count stays at 2.
    if (lecture)
        list.append({"lecture48", ui("lecture48.jpg"), AppStrings::chatWidgetLecture(), 0, {}, {}});
    return list;
}

void MoreItemModel::setLecture(bool lecture)
{
    if (lecture == m_lecture)
        return;
    // The labels are read anew as well, so the change is a reset and not one inserted row. Flag
    // and list both change inside it, so a view never sees one without the other.
    beginResetModel();
    m_lecture = lecture;
    m_items = items(lecture);
    endResetModel();
    // Also the notify signal of lecture and pageCount.
    emit countChanged();
}

QVariantList MoreItemModel::page(int index) const
{
    QVariantList out;
    // The end is cut at count(): with 11 items page 1 holds just row 10, and a page past the last
    // gives an empty list.
    for (int i = index * kPageSize; i < qMin(count(), (index + 1) * kPageSize); ++i) {
        const MoreItem& item = m_items[i];
        out.append(QVariantMap{{QStringLiteral("itemId"), item.id},
                               {QStringLiteral("icon"), QStringLiteral("qrc:/qt/qml/Marlowfen/") + item.icon},
                               {QStringLiteral("label"), item.label}});
    }
    return out;
}

int MoreItemModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant MoreItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const MoreItem& item = m_items[index.row()];
    switch (role) {
    case IdRole:
        return item.id;
    case IconRole:
        return QStringLiteral("qrc:/qt/qml/Marlowfen/") + item.icon;
    case LabelRole:
        return item.label;
    case PageRole:
        // Row 9 gives page 0 and row 10 page 1, the same division page() uses for its slices.
        return index.row() / kPageSize;
    default:
        return {};
    }
}

QHash<int, QByteArray> MoreItemModel::roleNames() const
{
    return {{IdRole, "itemId"}, {IconRole, "icon"}, {LabelRole, "label"}, {PageRole, "page"}};
}
