#include "xmpp_service_impl.h"

#include "message_extent_xml.h"

namespace {

constexpr int kLectureType = 25;

bool isDecimalNumber(const QString& part)
{
    bool ok = false;
    part.toDouble(&ok);
    if (!ok)
        return false;
    // Only plain decimal notation counts (no exponent, no "inf"/"nan").
    for (QChar c : part) {
        if (!(c.isDigit() || c == u'.' || c == u'+' || c == u'-' || c == u' '))
            return false;
    }
    return true;
}

} // namespace

int XmppServiceImpl::shareTypeByContent(const QString& body)
{
    struct Rule {
        const char16_t* text;
        int code;
    };
    static const Rule rules[] = {
        {u"我今天已完成运动", 15}, {u"关心家人", 18}, {u"浇zar", 19}, {u"爱护地球", 20},
        {u"为发展太空付出", 21},   {u"学习塔芬", 22}, {u"静修", 26},  {u"冥想", 27},
    };
    for (const Rule& rule : rules) {
        if (body.contains(QStringView(rule.text)))
            return rule.code;
    }
    const QStringList parts = body.split(u'-');
    if (parts.size() == 9 && std::all_of(parts.begin(), parts.end(), isDecimalNumber))
        return 3;
    return 0;
}

int XmppServiceImpl::protocolMsgType(const XmppChatMessage& message)
{
    const QString body = message.body.trimmed();
    if (body.startsWith(u"/img/"))
        return 7;
    const qint64 extensionType =
        message.extension && !message.extension->isEmpty() ? MessageExtentXml::parse(message.extension).msgType : 0;
    // A lecture's body carries a video path too; only the sender's type tells it from a video,
    // and its validity is lost if it is stored as one.
    if (body.contains(u"video_path≫"))
        return extensionType == kLectureType ? kLectureType : 24;
    if (body.contains(u"voice_path≫"))
        return 8;
    if (body.contains(u"duration≫") && body.contains(u"§"))
        return 8;
    if (extensionType != 0)
        return static_cast<int>(extensionType);
    const int share = shareTypeByContent(body);
    return share != 0 ? share : 1;
}
