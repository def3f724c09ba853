// Chat screens.
#include "core/l10n/app_strings.h"

// Each text here is chosen at the moment of the call: en() picks the English literal, and the
// Chinese one is returned whenever en() is false. A string that a caller keeps therefore stays in
// the old language after a switch, until the function is called again. QStringLiteral builds its
// data at compile time, so what stands inside it has to be a literal and run-time values are
// joined on outside it. The Chinese literals need the compiler to read this source as UTF-8.
QString AppStrings::cancelRecording()
{
    return en() ? QStringLiteral("Release to cancel") : QStringLiteral("松开取消");
}

QString AppStrings::chatConfirmDeletion()
{
    return en() ? QStringLiteral("Confirm deletion") : QStringLiteral("确定要删除");
}

QString AppStrings::chatDeleteChat() { return en() ? QStringLiteral("Delete chat") : QStringLiteral("删除聊天"); }

// The Chinese text equals that of ebookDeleteFailed(), but the English differs ("Deletion failed"
// against "Delete failed"), so merging the two would change the English wording.
QString AppStrings::chatDelFail() { return en() ? QStringLiteral("Deletion failed") : QStringLiteral("删除失败"); }

QString AppStrings::chatDelSuccess()
{
    return en() ? QStringLiteral("Deleted successfully") : QStringLiteral("删除成功");
}

QString AppStrings::chatWidgetHappyValue() { return en() ? QStringLiteral("Index") : QStringLiteral("指数"); }

QString AppStrings::connectFailed() { return en() ? QStringLiteral("Connection failed") : QStringLiteral("连接失败"); }

QString AppStrings::connecting() { return en() ? QStringLiteral("Connecting") : QStringLiteral("连接中"); }

// Explains how conversations come to be listed, whereas noConversation() just states that there
// are none.
QString AppStrings::conversationHint()
{
    return en() ? QStringLiteral("Conversations appear after your first message")
                : QStringLiteral("收到或发出第一条消息后，会话会显示在这里");
}

QString AppStrings::copyMsg() { return en() ? QStringLiteral("Copy") : QStringLiteral("复制"); }

QString AppStrings::emojis() { return en() ? QStringLiteral("Emojis") : QStringLiteral("表情图"); }

QString AppStrings::friendDetail() { return en() ? QStringLiteral("Friend Details") : QStringLiteral("好友详情"); }

QString AppStrings::holdToTalk() { return en() ? QStringLiteral("Hold to Talk") : QStringLiteral("按住说话"); }

QString AppStrings::imageLoadFail()
{
    return en() ? QStringLiteral("Failed to load image") : QStringLiteral("图片加载失败");
}

// Joins a translated prefix and the caller's error, which is not translated: "timeout" gives
// "Image send failed: timeout". An empty error leaves the prefix with its colon and nothing behind
// it.
QString AppStrings::imageSendFail(const QString& error)
{
    if (en())
        return QStringLiteral("Image send failed: ") + error;
    // The full-width colon brings its own spacing, so no blank follows it, unlike the ASCII colon
    // in the English prefix.
    return QStringLiteral("图片发送失败：") + error;
}

QString AppStrings::inputHint() { return en() ? QStringLiteral("Type a message…") : QStringLiteral("输入消息…"); }

// One fixed form without plural, so a count of 3 set before it reads "3 day" in English. The same
// goes for lectureHourUnit().
QString AppStrings::lectureDayUnit() { return en() ? QStringLiteral("day") : QStringLiteral("天"); }

// The label itself tells the user that 0 means no expiry, so this text has to change if 0 ever
// gets another meaning. lectureLongTerm() words that unlimited case.
QString AppStrings::lectureEffectiveTime()
{
    return en() ? QStringLiteral("Expire after (0 = never)") : QStringLiteral("有效时长（0 = 长期）");
}

QString AppStrings::lectureEffectiveTo() { return en() ? QStringLiteral("Effective：") : QStringLiteral("有效至："); }

QString AppStrings::lectureEmpty() { return en() ? QStringLiteral("No lectures yet") : QStringLiteral("暂无讲座"); }

QString AppStrings::lectureExpired() { return en() ? QStringLiteral("Expired") : QStringLiteral("已失效"); }

// Speaks of an expiry still to come, counted from a set duration; lectureExpired() and
// lectureExpiredDescribe() are for one that has already passed.
QString AppStrings::lectureExpiredAfter()
{
    return en() ? QStringLiteral("Will expire after the set duration") : QStringLiteral("将在设定时长后失效");
}

// The full sentence for an expired lecture; lectureExpired() is the one-word form of the same
// state.
QString AppStrings::lectureExpiredDescribe()
{
    return en() ? QStringLiteral("The lecture has expired") : QStringLiteral("讲座已过有效期");
}

QString AppStrings::lectureHourUnit() { return en() ? QStringLiteral("hour") : QStringLiteral("时"); }

QString AppStrings::lectureLocalTab() { return en() ? QStringLiteral("Upload local") : QStringLiteral("本地上传"); }

QString AppStrings::lectureLongTerm()
{
    return en() ? QStringLiteral("Long term effective") : QStringLiteral("长期有效");
}

QString AppStrings::lectureMinuteUnit() { return en() ? QStringLiteral("min") : QStringLiteral("分"); }

// Asks for a lecture, while lecturePickVideoFirst() asks for a video. The two are easy to mix up
// by name.
QString AppStrings::lecturePickFirst()
{
    return en() ? QStringLiteral("Please pick a lecture") : QStringLiteral("请先选择一个讲座");
}

QString AppStrings::lecturePickVideo()
{
    return en() ? QStringLiteral("Pick a lecture video") : QStringLiteral("选择讲座视频");
}

QString AppStrings::lecturePickVideoFirst()
{
    return en() ? QStringLiteral("Please pick a video first") : QStringLiteral("请先选择视频");
}

QString AppStrings::lectureServerTab() { return en() ? QStringLiteral("From library") : QStringLiteral("服务器列表"); }

QString AppStrings::lectureTitle() { return en() ? QStringLiteral("Lecture title") : QStringLiteral("讲座标题"); }

QString AppStrings::lectureTitleHint()
{
    return en() ? QStringLiteral("Enter lecture title") : QStringLiteral("请输入讲座标题");
}

// Names the two refused characters literally in both languages. If the set of reserved characters
// changes, both literals must follow, or the user is told the wrong rule.
QString AppStrings::lectureTitleInvalid()
{
    return en() ? QStringLiteral("The title may not contain ∯ or ≫") : QStringLiteral("标题不能包含 ∯ 或 ≫");
}

// The limit of 30 minutes is written out in both literals and not passed in, so a new limit means
// editing the English and the Chinese text by hand.
QString AppStrings::videoTooLong()
{
    return en() ? QStringLiteral("The video may be at most 30 minutes long")
                : QStringLiteral("视频时长不能超过 30 分钟");
}

QString AppStrings::lectureUntitled() { return en() ? QStringLiteral("[Untitled]") : QStringLiteral("[无标题]"); }

// Confirms the choice and also says that a tap picks again, so it suits a control that stays
// tappable after the first pick.
QString AppStrings::lectureVideoSelected()
{
    return en() ? QStringLiteral("Video picked, tap to reselect") : QStringLiteral("已选视频，点按重选");
}

QString AppStrings::more() { return en() ? QStringLiteral("More") : QStringLiteral("更多"); }

// Bracketed like msgInnerStory(), which sets the label apart from words a user might have written
// in a message.
QString AppStrings::msgFile() { return en() ? QStringLiteral("[File]") : QStringLiteral("[文件]"); }

QString AppStrings::msgInnerStory() { return en() ? QStringLiteral("[Inner Story]") : QStringLiteral("[内心故事]"); }

QString AppStrings::msgStory() { return en() ? QStringLiteral("Story") : QStringLiteral("塔芬故事"); }

// Covers two causes in one sentence, a restricted permission or a chat closed by the system, so it
// does not tell the user which of them applies.
QString AppStrings::noChatPermission()
{
    return en() ? QStringLiteral("Permission restricted or system chat closed")
                : QStringLiteral("权限受限或系统关闭发言");
}

QString AppStrings::noConversation() { return en() ? QStringLiteral("No conversations") : QStringLiteral("暂无会话"); }

QString AppStrings::noMessages()
{
    return en() ? QStringLiteral("No messages yet, say hi!") : QStringLiteral("暂无消息，发条消息开始聊天吧");
}

QString AppStrings::noSendLecturePermission()
{
    return en() ? QStringLiteral("No permission to send lecture") : QStringLiteral("无发送讲座权限");
}

// Speaks of pictures as well as videos, although the name mentions just video, so it fits a
// refusal of either kind.
QString AppStrings::noSendVideoPermission()
{
    return en() ? QStringLiteral("No permission to send pictures or videos") : QStringLiteral("无发送图片/视频权限");
}

QString AppStrings::offline() { return en() ? QStringLiteral("Offline") : QStringLiteral("离线"); }

QString AppStrings::online() { return en() ? QStringLiteral("Online") : QStringLiteral("在线"); }

// Describes one gesture together with holdToTalk() and cancelRecording(): press and hold, release
// to send, or slide up, where releasing cancels instead. A change to the gesture has to be carried
// through the three texts in both languages.
QString AppStrings::recordingTip()
{
    return en() ? QStringLiteral("Recording… release to send, slide up to cancel")
                : QStringLiteral("正在录音，松开发送，上滑取消");
}

QString AppStrings::roomInfo() { return en() ? QStringLiteral("Room Info") : QStringLiteral("房间信息"); }

QString AppStrings::savePic() { return en() ? QStringLiteral("Save image") : QStringLiteral("保存图片"); }

QString AppStrings::saveVideo() { return en() ? QStringLiteral("Save video") : QStringLiteral("保存视频"); }

QString AppStrings::send() { return en() ? QStringLiteral("Send") : QStringLiteral("发送"); }

// The general form for a message that could not be sent; imageSendFail() is the one that mentions
// an image. The error is appended unchanged, so a percent sign in it, as in "%1", has no special
// effect.
QString AppStrings::sendFail(const QString& error)
{
    if (en())
        return QStringLiteral("Send failed: ") + error;
    return QStringLiteral("发送失败：") + error;
}

QString AppStrings::shareCrossOutContent()
{
    return en() ? QStringLiteral("I have Crossed Out") : QStringLiteral("我已Cross Out");
}

QString AppStrings::shareEarthContent()
{
    return en() ? QStringLiteral("I have cared for the Earth today") : QStringLiteral("我今天已爱护地球");
}

QString AppStrings::shareFamilyContent()
{
    return en() ? QStringLiteral("I have cared for my family today") : QStringLiteral("我今天已关心家人");
}

// The 60 minutes are part of the sentence and not a parameter, so the text claims that length
// whatever time was really spent.
QString AppStrings::shareLearnContent()
{
    return en() ? QStringLiteral("I have studied Tavenor for 60 minutes") : QStringLiteral("我已学习塔芬60分钟");
}

QString AppStrings::shareMeditationContent()
{
    return en() ? QStringLiteral("I have finished my meditation today") : QStringLiteral("我今天已完成冥想");
}

QString AppStrings::shareQuietContent()
{
    return en() ? QStringLiteral("I have finished my quiet time today") : QStringLiteral("我今天已完成静修");
}

QString AppStrings::shareSpaceContent()
{
    return en() ? QStringLiteral("I have contributed to developing space today")
                : QStringLiteral("我今天已为发展太空付出");
}

QString AppStrings::shareSportContent()
{
    return en() ? QStringLiteral("I have finished my sport today") : QStringLiteral("我今天已完成运动");
}

QString AppStrings::shareWaterContent()
{
    return en() ? QStringLiteral("I have watered the water of love today") : QStringLiteral("我今天已浇zar");
}

QString AppStrings::videoLoadFail()
{
    return en() ? QStringLiteral("Failed to load video") : QStringLiteral("视频加载失败");
}

QString AppStrings::voicePermissionDenied()
{
    return en() ? QStringLiteral("Recording permission needed") : QStringLiteral("需要录音权限");
}

// Puts the label in front of a duration that is already formatted: "12s" gives "Voice 12s" or "语音
// 12s".
QString AppStrings::voiceTime(const QString& duration)
{
    if (en())
        return QStringLiteral("Voice ") + duration;
    // The blank at the end of the prefix is needed in Chinese too, since there is no colon to part
    // the label from the duration.
    return QStringLiteral("语音 ") + duration;
}
