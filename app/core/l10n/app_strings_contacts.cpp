// Contacts and rooms.
#include "core/l10n/app_strings.h"

// Tells the user two effects before blocking: existing messages disappear from view at once, and
// new ones no longer arrive. Both languages make the same promise, so they have to be edited
// together if the behaviour changes.
QString AppStrings::blockConfirmDesc()
{
    // The two adjacent literals are joined into one at compile time. The blank before the first
    // closing quote is needed, or the sentence would read "view,and".
    return en() ? QStringLiteral("Block this user? Their messages will be instantly removed from your view, "
                                 "and you will no longer receive messages from them.")
                : QStringLiteral("确定拉黑该用户吗？拉黑后其消息将立即从你的界面移除，你将不再收到该用户的消息。");
}

// Reads the same as blockUser() in English, but the Chinese differs: 拉黑用户 here, 拉黑该用户 ("block this
// user") there. Folding them into one would lose that difference.
QString AppStrings::blockConfirmTitle() { return en() ? QStringLiteral("Block User") : QStringLiteral("拉黑用户"); }

QString AppStrings::blockListEmpty()
{
    return en() ? QStringLiteral("No blocked users") : QStringLiteral("暂无拉黑用户");
}

QString AppStrings::blockUser() { return en() ? QStringLiteral("Block User") : QStringLiteral("拉黑该用户"); }

QString AppStrings::bodyShape2() { return en() ? QStringLiteral("Body Shape") : QStringLiteral("体型"); }

QString AppStrings::canChat() { return en() ? QStringLiteral("Chat enabled") : QStringLiteral("可以聊天"); }

QString AppStrings::car2() { return en() ? QStringLiteral("Car") : QStringLiteral("汽车"); }

QString AppStrings::chat() { return en() ? QStringLiteral("Chat") : QStringLiteral("聊天"); }

QString AppStrings::closeChat() { return en() ? QStringLiteral("Close Chat") : QStringLiteral("关闭聊天"); }

// The Chinese label is phrased as a yes or no question, the English one as a plain heading.
// smoke2() and hasChildren() are built the same way, so a yes or no value reads naturally beside
// the Chinese text.
QString AppStrings::drink2() { return en() ? QStringLiteral("Drinking") : QStringLiteral("是否喝酒"); }

QString AppStrings::education2() { return en() ? QStringLiteral("Education") : QStringLiteral("学历"); }

QString AppStrings::efficiency() { return en() ? QStringLiteral("Efficiency") : QStringLiteral("效率"); }

QString AppStrings::family() { return en() ? QStringLiteral("Family") : QStringLiteral("亲情"); }

QString AppStrings::finance() { return en() ? QStringLiteral("Finance") : QStringLiteral("理财"); }

QString AppStrings::friends() { return en() ? QStringLiteral("Friends") : QStringLiteral("好友"); }

QString AppStrings::friendship() { return en() ? QStringLiteral("Friendship") : QStringLiteral("友情"); }

// For an upload that came back but with an empty result. There is no error text to show in that
// case, hence no parameter; groupAvatarUploadFail() is the form that carries a detail.
QString AppStrings::groupAvatarUploadEmpty()
{
    return en() ? QStringLiteral("Group avatar upload returned empty") : QStringLiteral("群头像上传返回为空");
}

// Appends the detail as it is, in whatever language it comes: "413" gives "Group avatar upload
// failed: 413".
QString AppStrings::groupAvatarUploadFail(const QString& detail)
{
    if (en())
        return QStringLiteral("Group avatar upload failed: ") + detail;
    return QStringLiteral("群头像上传失败：") + detail;
}

QString AppStrings::hasChildren() { return en() ? QStringLiteral("Has Children") : QStringLiteral("是否有孩子"); }

// The English reads as a state ("Hidden Members"), not as a command. setHideMembers() is the text
// for the action of setting it.
QString AppStrings::hideMembers() { return en() ? QStringLiteral("Hidden Members") : QStringLiteral("隐藏成员"); }

QString AppStrings::hobby() { return en() ? QStringLiteral("Hobby") : QStringLiteral("爱好"); }

QString AppStrings::houseProperty() { return en() ? QStringLiteral("House") : QStringLiteral("房产"); }

// The text is a plain "Level" label and not a message about having gone up a level, as the name
// might suggest.
QString AppStrings::levelUp() { return en() ? QStringLiteral("Level") : QStringLiteral("级别"); }

QString AppStrings::marriageHow() { return en() ? QStringLiteral("How married") : QStringLiteral("如何结婚"); }

// Carries its question mark in English, while the Chinese 婚否 is a question by itself and needs
// none.
QString AppStrings::married() { return en() ? QStringLiteral("Married?") : QStringLiteral("婚否"); }

QString AppStrings::meaning() { return en() ? QStringLiteral("Meaning") : QStringLiteral("意义"); }

QString AppStrings::members() { return en() ? QStringLiteral("Members") : QStringLiteral("成员"); }

QString AppStrings::monthlyIncome2() { return en() ? QStringLiteral("Monthly Income") : QStringLiteral("月收入"); }

QString AppStrings::noContacts() { return en() ? QStringLiteral("No contacts") : QStringLiteral("暂无联系人"); }

QString AppStrings::noMembers() { return en() ? QStringLiteral("No members") : QStringLiteral("暂无成员"); }

// One of three texts for a missing value, each worded differently: none() says there is nothing,
// notFilled() that nobody has filled the field in, notSet() that no setting was made. Swapping
// them changes what the user is told.
QString AppStrings::none() { return en() ? QStringLiteral("None") : QStringLiteral("暂无"); }

// Gives the other user's own setting as the reason. noViewProfilePerm() instead says that the
// viewer lacks the permission, so the two are not interchangeable.
QString AppStrings::noProfilePermission()
{
    return en() ? QStringLiteral("Profile viewing disabled by user") : QStringLiteral("对方已设置禁止查看资料");
}

QString AppStrings::notFilled() { return en() ? QStringLiteral("Not filled") : QStringLiteral("未填写"); }

QString AppStrings::notSet() { return en() ? QStringLiteral("Not set") : QStringLiteral("未设置"); }

QString AppStrings::noViewProfilePerm()
{
    return en() ? QStringLiteral("No permission to view profile") : QStringLiteral("没有查看资料权限");
}

QString AppStrings::personal() { return en() ? QStringLiteral("Personal") : QStringLiteral("个人"); }

QString AppStrings::plateDiary() { return en() ? QStringLiteral("Diary") : QStringLiteral("日记"); }

QString AppStrings::profileLoadFail()
{
    return en() ? QStringLiteral("Failed to load profile") : QStringLiteral("资料加载失败");
}

// An instruction to the user and not a progress message: it tells them that pulling the list down
// starts the sync. The Chinese adds that the contacts come from the server.
QString AppStrings::pullSync()
{
    return en() ? QStringLiteral("Pull down to sync contacts") : QStringLiteral("下拉同步服务器联系人");
}

QString AppStrings::roomLoadFail()
{
    return en() ? QStringLiteral("Failed to load room info") : QStringLiteral("房间信息加载失败");
}

QString AppStrings::roomName() { return en() ? QStringLiteral("Room Name") : QStringLiteral("房间名称"); }

QString AppStrings::roomNotFound() { return en() ? QStringLiteral("Room not found") : QStringLiteral("未找到该房间"); }

QString AppStrings::saved() { return en() ? QStringLiteral("Saved") : QStringLiteral("已保存"); }

// States the failure without a reason. saveFail(), with the shorter name, is a separate function
// that takes the error text.
QString AppStrings::saveFailed() { return en() ? QStringLiteral("Save failed") : QStringLiteral("保存失败"); }

// Joins label and score with a single blank and no colon: "120" gives "Score 120" or "积分 120". An
// empty score leaves the label with that blank at its end.
QString AppStrings::scoreLabel(const QString& score)
{
    if (en())
        return QStringLiteral("Score ") + score;
    return QStringLiteral("积分 ") + score;
}

// Names the act of changing the setting; closeChat() and canChat() word the two conditions
// themselves.
QString AppStrings::setCloseChat() { return en() ? QStringLiteral("Set Close Chat") : QStringLiteral("设置关闭聊天"); }

QString AppStrings::setHideMembers()
{
    return en() ? QStringLiteral("Set Hidden Members") : QStringLiteral("设置隐藏成员");
}

QString AppStrings::setRoomName() { return en() ? QStringLiteral("Set Room Name") : QStringLiteral("设置房间名称"); }

QString AppStrings::showMembers() { return en() ? QStringLiteral("Show Members") : QStringLiteral("显示成员"); }

QString AppStrings::smoke2() { return en() ? QStringLiteral("Smoking") : QStringLiteral("是否抽烟"); }

QString AppStrings::society() { return en() ? QStringLiteral("Society") : QStringLiteral("社会"); }

// The identifier is spelled tavenir but the English text says Tavenor, here and in tavenirGroup(),
// so a search for the displayed word does not find the function name.
QString AppStrings::tavenirCenter() { return en() ? QStringLiteral("Tavenor Center") : QStringLiteral("塔芬中心"); }

QString AppStrings::tavenirGroup() { return en() ? QStringLiteral("Tavenor Group") : QStringLiteral("塔芬小组"); }

QString AppStrings::todo() { return en() ? QStringLiteral("Todo") : QStringLiteral("待办"); }

// Says that content may come back after a refresh, so the user does not expect it to reappear the
// moment the block is lifted. Blocking, by contrast, is announced as taking effect at once.
QString AppStrings::unblockConfirmDesc()
{
    return en() ? QStringLiteral("Unblock this user? Their content may appear again after you refresh.")
                : QStringLiteral("确定解除拉黑该用户吗？解除后刷新信息流，该用户内容可能重新出现。");
}

QString AppStrings::unblockConfirmTitle() { return en() ? QStringLiteral("Unblock User") : QStringLiteral("解除拉黑"); }

// Returns the same two texts as unblockConfirmTitle(). They are separate functions, so a new
// wording for one does not reach the other.
QString AppStrings::unblockUser() { return en() ? QStringLiteral("Unblock User") : QStringLiteral("解除拉黑"); }

// Names no kind of file, unlike groupAvatarUploadFail(), so it fits an upload of whatever sort:
// "timeout" gives "Upload failed: timeout".
QString AppStrings::uploadFailWith(const QString& error)
{
    if (en())
        return QStringLiteral("Upload failed: ") + error;
    return QStringLiteral("上传失败：") + error;
}

// Concerns a user who could not be found, whereas profileLoadFail() reports a profile that failed
// to load.
QString AppStrings::userNotFound() { return en() ? QStringLiteral("User not found") : QStringLiteral("未找到该用户"); }

QString AppStrings::wantChildren2() { return en() ? QStringLiteral("Want Children") : QStringLiteral("想要孩子"); }
