#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

// One cell of the more panel: what it shows and, for a share card, what the share sends.
struct MoreItem {
    QString id;
    QString icon;
    QString label;
    int shareType = 0;
    QString shareText;
    QString shareImage;
};

// The more panel's items in pages of ten: picture, index, nine share cards and, for members who may send
// lectures, the lecture. Labels and share texts follow the language in force when the items are built.
class MoreItemModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool lecture READ lecture WRITE setLecture NOTIFY countChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY countChanged)

public:
    static constexpr int kPageSize = 10;
    static constexpr int kColumns = 5;
    static constexpr int kRowHeight = 82;
    static constexpr int kPageMs = 220;

    enum Role { IdRole = Qt::UserRole + 1, IconRole, LabelRole, PageRole };

    explicit MoreItemModel(QObject* parent = nullptr);

    static QList<MoreItem> items(bool lecture);

    bool lecture() const { return m_lecture; }
    void setLecture(bool lecture);
    int count() const { return int(m_items.size()); }
    int pageCount() const { return (count() + kPageSize - 1) / kPageSize; }
    // The items of one page, as maps of the roles (the view's grid of that page).
    Q_INVOKABLE QVariantList page(int index) const;
    // A cell for the panel's inner width: five columns without spacing, width to height as (width - 8) / 5 to
    // 82, so rows are about 82 px high (408 px: 81.6 x 83.64).
    Q_INVOKABLE static double cellWidth(double innerWidth) { return innerWidth / kColumns; }
    Q_INVOKABLE static double cellHeight(double innerWidth)
    {
        return innerWidth > 8 ? cellWidth(innerWidth) * kRowHeight * kColumns / (innerWidth - 8) : kRowHeight;
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    bool m_lecture = false;
    QList<MoreItem> m_items;
};
