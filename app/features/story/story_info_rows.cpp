/*
 * Turns a user and their details into labelled rows for display. A table of specs fixes the order;
 * plain values are copied, while codes are looked up in BasicDb and awaited one after another, so
 * the rows keep that order. Missing names do not drop a row: the list is as long as the table.
 */
#include "features/story/story_info_rows.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "features/mine/basic_db.h"

#include <QDebug>

namespace StoryInfoRows {

namespace {

// The name, or "" when the look-up fails: the row then shows as unset.
QCoro::Task<QString> named(QCoro::Task<QString> lookup)
{
    try {
        const QString name = co_await std::move(lookup);
        co_return name;
    } catch (const OwnerGone&) {
        // Passed on so that compute() ends too; the general handler would turn it into an empty
        // name and the remaining look-ups would go on.
        throw;
    } catch (...) {
        qWarning().noquote() << "[Story] basic data look-up failed: " + errorText(std::current_exception());
        co_return QString();
    }
}

} // namespace

QString unset() { return QStringLiteral("待设置"); }

// user and info are taken by value and so live in the coroutine across its waits. basic is only a
// pointer and has to outlive them; when it is null, every coded row shows unset().
QCoro::Task<QList<Row>> compute(std::optional<User> user, UserInfo info, BasicDb* basic)
{
    // A row is a value as it stands, or a code to name (`table` set; "t_function" first tries the profession tree).
    struct Spec {
        QString label;
        QString value;
        const char* table = nullptr;
        qint64 id = 0;
    };
    const User none;
    // Without a user, a default one supplies the values, so its rows need no branch of their own.
    const User& u = user ? *user : none;
    const QList<Spec> specs = {
        {AppStrings::nickname(), u.nickname},
        {AppStrings::level(), QString::number(u.level)},
        {AppStrings::gender(), {}, "t_sex", u.sex},
        {AppStrings::birthday(), u.born},
        {AppStrings::marital(), {}, "t_marital", u.marital},
        {AppStrings::country(), {}, "t_country", info.country},
        {AppStrings::bodyShape(), {}, "t_shape", info.shape},
        {AppStrings::personality(), {}, "t_character", info.disposition},
        {AppStrings::sport(), {}, "t_sport", info.sport},
        {AppStrings::city(), info.city == 0 ? QString() : QString::number(info.city)},
        {AppStrings::nation(), {}, "t_nation", info.nation},
        {AppStrings::birthplace(), info.bornAddress},
        {AppStrings::currentResidence(), info.nowAddress},
        {AppStrings::height(), info.height},
        {AppStrings::weight(), info.weight},
        {AppStrings::education(), {}, "t_education", info.education},
        {AppStrings::occupation(), {}, "t_function", info.profession},
        {AppStrings::monthlyIncome(), {}, "t_monthly", info.salary},
        {AppStrings::constellation(), {}, "t_constellation", info.constellation},
        {AppStrings::house(), {}, "t_house", info.house},
        {AppStrings::car(), {}, "t_car", info.car},
        {AppStrings::smoke(), {}, "t_smoke", info.isSmoke},
        {AppStrings::drink(), {}, "t_drink", info.isDrink},
        {AppStrings::marriageTiming(), {}, "t_how_marital", info.howMarital},
        {AppStrings::children(), {}, "t_havechildren", info.isChildren},
        {AppStrings::wantChildren(), {}, "t_want_children", info.wantChildren},
    };
    QList<Row> rows;
    rows.reserve(specs.size());
    for (const Spec& spec : specs) {
        // Plain values skip the unset() text: city 0 gives an empty string, and the row stays
        // empty.
        if (!spec.table) {
            rows.append({spec.label, spec.value});
            continue;
        }
        QString name;
        // Codes of 0 or below count as not set and cause no look-up.
        if (spec.id > 0 && basic) {
            const QString table = QString::fromLatin1(spec.table);
            if (table == QLatin1String("t_function")) {
                name = co_await named(basic->functionNameById(spec.id));
                // named() returns an empty string for a failed look-up as well, so the second
                // table is tried after an error just as after a missing name.
                if (name.isEmpty())
                    name = co_await named(basic->nameById(QStringLiteral("t_profession"), spec.id));
            } else {
                name = co_await named(basic->nameById(table, spec.id));
            }
        }
        rows.append({spec.label, name.isEmpty() ? unset() : name});
    }
    co_return rows;
}

} // namespace StoryInfoRows
