// Team todo.
#include "core/l10n/app_strings.h"

// The word TeamTodo is left as it is in Chinese, as confirmDeleteTeam() and teamName() also do, so
// renaming it means editing both literals of each.
QString AppStrings::addTeam() { return en() ? QStringLiteral("Add TeamTodo") : QStringLiteral("新增TeamTodo项目"); }

// In Chinese this is the same text as newTodo(); in English they differ only in the capital of the
// last word.
QString AppStrings::addTodo() { return en() ? QStringLiteral("New todo") : QStringLiteral("新建 todo"); }

QString AppStrings::caseSensitiveHint()
{
    return en() ? QStringLiteral("Case sensitive") : QStringLiteral("字母区分大小写");
}

QString AppStrings::clear() { return en() ? QStringLiteral("Clear") : QStringLiteral("清除"); }

QString AppStrings::clearDeleted()
{
    return en() ? QStringLiteral("Deleted, clear it?") : QStringLiteral("已删除,需要清除？");
}

QString AppStrings::completed() { return en() ? QStringLiteral("Completed") : QStringLiteral("已完成"); }

QString AppStrings::confirmDeleteTeam()
{
    return en() ? QStringLiteral("Delete this TeamTodo and all todos?")
                : QStringLiteral("确认删除此TeamTodo及所有todo吗？");
}

QString AppStrings::confirmDeleteTodo()
{
    return en() ? QStringLiteral("Delete this todo?") : QStringLiteral("确认删除todo吗？");
}

QString AppStrings::confirmMarkDone()
{
    return en() ? QStringLiteral("Mark as done?") : QStringLiteral("确认标记完成？");
}

// who is appended as it comes, so "Ann" gives "Creator: Ann"; an empty who leaves the label alone
// with its colon.
QString AppStrings::creatorColon(const QString& who)
{
    if (en())
        return QStringLiteral("Creator: ") + who;
    return QStringLiteral("创建人：") + who;
}

QString AppStrings::dataNotSynced()
{
    return en() ? QStringLiteral("Data not synced, cannot operate") : QStringLiteral("数据未同步，无法操作");
}

// The word order changes with the language: "Ann" and "10:30" give "Delete by Ann 10:30" in
// English and "Ann 10:30  删除" in Chinese. when is joined in as text, so the caller chooses its
// format.
QString AppStrings::deleteBy(const QString& who, const QString& when)
{
    if (en())
        return QStringLiteral("Delete by ") + who + QStringLiteral(" ") + when;
    return who + QStringLiteral(" ") + when + QStringLiteral("  删除");
}

// The Chinese text lacks the "already" of completed(), so the two are not interchangeable there.
QString AppStrings::done() { return en() ? QStringLiteral("Done") : QStringLiteral("完成"); }

// Same layout as deleteBy(): the verb leads in English and ends the line in Chinese, after two
// blanks.
QString AppStrings::doneBy(const QString& who, const QString& when)
{
    if (en())
        return QStringLiteral("Done by ") + who + QStringLiteral(" ") + when;
    return who + QStringLiteral(" ") + when + QStringLiteral("  完成");
}

QString AppStrings::doneReadonly()
{
    return en() ? QStringLiteral("[Done] Read-only") : QStringLiteral("[已完成] 当前为只读状态");
}

QString AppStrings::editTodo() { return en() ? QStringLiteral("Edit Todo") : QStringLiteral("编辑 todo"); }

QString AppStrings::info() { return en() ? QStringLiteral("Info") : QStringLiteral("信息"); }

QString AppStrings::lastEditorColon(const QString& who)
{
    if (en())
        return QStringLiteral("Last editor: ") + who;
    return QStringLiteral("最后编辑：") + who;
}

QString AppStrings::localTeamNotSynced()
{
    // The line break is part of the text, so the element that shows it needs room for two lines.
    return en() ? QStringLiteral("New team not yet synced,\nwaiting for network sync...")
                : QStringLiteral("新增Team还未与服务器同步，\n等待网络同步...");
}

QString AppStrings::newTodo() { return en() ? QStringLiteral("New Todo") : QStringLiteral("新建 todo"); }

QString AppStrings::noGroupsToShare()
{
    return en() ? QStringLiteral("No groups available to share") : QStringLiteral("没有小组可共享");
}

QString AppStrings::normal() { return en() ? QStringLiteral("Normal") : QStringLiteral("正常"); }

QString AppStrings::noTeamAdd()
{
    // The Chinese text also says that the + is at the top right, as in noTodoAdd(), so moving that
    // button outdates the Chinese texts only.
    return en() ? QStringLiteral("No teams, tap + to add") : QStringLiteral("暂无团队，点击右上角 + 新增");
}

QString AppStrings::noTodo() { return en() ? QStringLiteral("No todo") : QStringLiteral("没有todo"); }

QString AppStrings::noTodoAdd()
{
    return en() ? QStringLiteral("No todos, tap + to add") : QStringLiteral("暂无 todo，点击右上角 + 新增");
}

QString AppStrings::notSynced() { return en() ? QStringLiteral("Not synced") : QStringLiteral("未同步"); }

QString AppStrings::noUsersToShare()
{
    return en() ? QStringLiteral("No friends available to share") : QStringLiteral("没有好友可共享");
}

QString AppStrings::openedReadonly()
{
    return en() ? QStringLiteral("[Opened] Read-only") : QStringLiteral("[已打开] 当前为只读状态");
}

// Takes no time, unlike deleteBy(), doneBy() and updateBy(); the Chinese verb still comes last
// after two blanks.
QString AppStrings::openWith(const QString& who)
{
    if (en())
        return QStringLiteral("Open by ") + who;
    return who + QStringLiteral("  打开");
}

QString AppStrings::rename() { return en() ? QStringLiteral("Rename") : QStringLiteral("重命名"); }

QString AppStrings::shareGroup() { return en() ? QStringLiteral("Shared Groups") : QStringLiteral("共享小组"); }

// Ends in a blank in English, so a name can follow directly; shareGroup() is the form without a
// colon.
QString AppStrings::shareGroupLabel() { return en() ? QStringLiteral("Shared group: ") : QStringLiteral("共享小组："); }

QString AppStrings::shareUser() { return en() ? QStringLiteral("Shared Users") : QStringLiteral("共享用户"); }

QString AppStrings::shareUserLabel() { return en() ? QStringLiteral("Shared user: ") : QStringLiteral("共享用户："); }

// state goes in untranslated, so the caller has to pass a word already in the current language,
// such as the one from normal().
QString AppStrings::stateColon(const QString& state)
{
    if (en())
        return QStringLiteral("Status: ") + state;
    return QStringLiteral("状态：") + state;
}

QString AppStrings::teamName() { return en() ? QStringLiteral("TeamTodo name:") : QStringLiteral("TeamTodo名称："); }

// The English text starts in lower case, as do the other ttd texts, so it fits inside a sentence
// rather than standing as a title.
QString AppStrings::ttdAddOneTodo() { return en() ? QStringLiteral("add a todo") : QStringLiteral("新增一条todo"); }

QString AppStrings::ttdDelOneTodo() { return en() ? QStringLiteral("delete a todo") : QStringLiteral("删除一条todo"); }

QString AppStrings::ttdEditOneTodo() { return en() ? QStringLiteral("edit a todo") : QStringLiteral("编辑一条todo"); }

QString AppStrings::ttdFinishOneTodo()
{
    return en() ? QStringLiteral("mark complete a todo") : QStringLiteral("标记完成一条todo");
}

QString AppStrings::updateBy(const QString& who, const QString& when)
{
    if (en())
        return QStringLiteral("Update by ") + who + QStringLiteral(" ") + when;
    return who + QStringLiteral(" ") + when + QStringLiteral("  更新");
}

QString AppStrings::viewTodo() { return en() ? QStringLiteral("View todo") : QStringLiteral("查看 todo"); }
