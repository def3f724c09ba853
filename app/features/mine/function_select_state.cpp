/*
 * Presents a two-level tree as one flat, numbered list of rows. From QML, classBegin() points the
 * source at the wiring's basic data before componentComplete() starts load(). Until load() stores
 * the tree, rowCount() is 0 and rowAt() gives an empty map; treeChanged then tells the view to
 * read both again.
 */
#include "features/mine/function_select_state.h"

#include "core/utils/async.h"
#include "features/main/app_wiring.h"
#include "features/mine/basic_db.h"

FunctionSelectState::FunctionSelectState(QObject* parent)
    : FunctionSelectState([] { return BasicDb::instance().professionTree(); }, parent)
{
}

FunctionSelectState::FunctionSelectState(TreeSource source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

void FunctionSelectState::classBegin()
{
    BasicDb* basic = AppWiring::of(qmlEngine(this)).profile.filled().basic;
    m_source = [basic] { return basic->professionTree(); };
}

void FunctionSelectState::componentComplete() { spawn(load(), QStringLiteral("[Mine] profession tree")); }

QCoro::Task<> FunctionSelectState::load()
{
    // A tree that cannot be read leaves the page on its progress indicator.
    QCoro::Task<QList<FunctionCategory>> reading = m_source();
    QList<FunctionCategory> tree = co_await guarded(this, std::move(reading));
    m_tree = std::move(tree);
    emit treeChanged();
}

int FunctionSelectState::rowCount() const
{
    int count = 0;
    for (const FunctionCategory& category : m_tree.value_or(QList<FunctionCategory>{}))
        count += 1 + int(category.subs.size());
    return count;
}

QVariantMap FunctionSelectState::rowAt(int n) const
{
    if (!m_tree || n < 0)
        return {};
    // Walks the categories, with n counted from the current one's header. With two categories of 2
    // and 3 subs there are 7 rows. Row 4 passes the first category, becomes 4 - 3 = 1, and is the
    // second category's first sub.
    for (const FunctionCategory& category : *m_tree) {
        if (n == 0)
            return {{QStringLiteral("kind"), QStringLiteral("header")}, {QStringLiteral("name"), category.name}};
        if (n <= category.subs.size()) {
            const FunctionSub& sub = category.subs[n - 1];
            QVariantList items;
            for (const FunctionSubItem& item : sub.items)
                items << QVariantMap{{QStringLiteral("id"), item.id}, {QStringLiteral("name"), item.name}};
            return {{QStringLiteral("kind"), QStringLiteral("sub")},
                    {QStringLiteral("name"), sub.name},
                    {QStringLiteral("items"), items}};
        }
        n -= 1 + int(category.subs.size());
    }
    return {};
}
