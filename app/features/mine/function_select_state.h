#pragma once

#include "features/mine/models/function_category.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// The profession picker's category page: the tree as one list of rows, each category's header followed by its
// subcategories. Loads the tree when the page is built; while it is not there the page shows its progress.
class FunctionSelectState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY treeChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY treeChanged)

public:
    using TreeSource = std::function<QCoro::Task<QList<FunctionCategory>>()>;

    // From QML: the basic data of the engine's wiring.
    explicit FunctionSelectState(QObject* parent = nullptr);
    // Tests: a tree of their own.
    FunctionSelectState(TreeSource source, QObject* parent = nullptr);

    bool loaded() const { return m_tree.has_value(); }
    int rowCount() const;
    // Row n: {kind: "header" or "sub", name}; a sub row also {title, items: [{id, name}]}. Empty past the end.
    Q_INVOKABLE QVariantMap rowAt(int n) const;

    QCoro::Task<> load();

    void classBegin() override;
    void componentComplete() override;

signals:
    void treeChanged();

private:
    TreeSource m_source;
    std::optional<QList<FunctionCategory>> m_tree;
};
