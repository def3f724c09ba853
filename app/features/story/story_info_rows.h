#pragma once

#include "features/story/models/user_info.h"
#include "models/user.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class BasicDb;

// The own story tab's read-only profile table: 26 (label, value) rows of the member record and the
// self-description, option codes named through the basic data.
namespace StoryInfoRows {

struct Row {
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};

inline constexpr int kCount = 26;

// The value of a code row without a name: "待设置" in both languages.
QString unset();

// The rows in table order; each look-up is awaited in turn. A look-up that fails (a table missing from the data
// file) counts as no name. Occupation is named from the profession tree (where the profile editor stores the
// code), and only when that gives nothing from the profession list.
QCoro::Task<QList<Row>> compute(std::optional<User> user, UserInfo info, BasicDb* basic);

} // namespace StoryInfoRows
