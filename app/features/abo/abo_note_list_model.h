#pragma once

#include "features/abo/models/abo_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QSet>

// The notes of the plate on show as rows ready to draw. Rows are only added or removed at the end and the others
// redrawn in place, so a further page, a save or a delete leaves the view's scroll position where it was.
class AboNoteListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the plate list page's state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        ContentRole,    // the first line, cut to what one row can show
        CrossedOutRole, // drawn struck through in brown
        SelectedRole,
        TimeLabelRole,
        OriginIconRole, // on Results: the picture of the plate the note came from; empty otherwise
    };

    // Longest text a one-line row draws; a longer first line is cut (the row elides it anyway).
    static constexpr qsizetype kRowTextMax = 200;

    explicit AboNoteListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_items.size()); }

    void setItems(const QList<AboItem>& items, bool showOrigin);
    // Row marks changed: redraws every row.
    void setMarks(const QSet<qint64>& crossedOut, const QSet<qint64>& selected);

    // The picture of an origin plate key; empty for an unknown one.
    static QString originIconOf(const QString& come);

signals:
    void countChanged();

private:
    QList<AboItem> m_items;
    QSet<qint64> m_crossedOut;
    QSet<qint64> m_selected;
    bool m_showOrigin = false;
};
