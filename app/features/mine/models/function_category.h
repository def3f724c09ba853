#pragma once

#include <QList>
#include <QString>

// The profession tree of the basic data: categories, their subcategories and the items (professions) under those.
struct FunctionSubItem {
    qint64 id = 0; // the profession code stored in the self-description
    QString name;

    bool operator==(const FunctionSubItem&) const = default;
};

struct FunctionSub {
    qint64 sid = 0;
    QString name;
    QList<FunctionSubItem> items;

    bool operator==(const FunctionSub&) const = default;
};

struct FunctionCategory {
    QString name;
    QList<FunctionSub> subs;

    bool operator==(const FunctionCategory&) const = default;
};
