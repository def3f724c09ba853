/*
 * Pins the exact XML for chat messages, their extension and push stanzas, along with the rules for
 * building addresses and choosing a numeric message type. Most tests write or parse a literal and
 * compare whole values, so a changed element order or default fails at once. Some go full circle:
 * a written stanza is read back and its extension is then parsed as a separate step. The message
 * type rules run as one parameterized test over a table of bodies and optional extensions. The
 * tests share no fixture, but one sets two environment variables for the whole process and removes
 * them again.
 */
#include "features/xmpp/message_extent_xml.h"
#include "features/xmpp/xmpp_service_impl.h"
#include "features/xmpp/xmpp_stanzas.h"
#include "features/xmpp/xmpp_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageStanzaTest, WritesTheExactStanza)
{
    // The time ends in 999 ms to show that ts is cut to seconds and not rounded: 1700000000999
    // gives 1700000000, while create_time and edit_time keep the milliseconds.
    const QString stanza = XmppStanzas::message(QStringLiteral("a & <b> \"c\""), QStringLiteral("bob\"x@localhost"),
                                                false, QStringLiteral("1700000000123"), 1, 1'700'000'000'999);
    // Double quotes become &quot; in the to attribute but stay as they are in the body, where XML
    // allows them. The id is written three times: as the stanza id, local_id and offline_id.
    EXPECT_EQ(stanza, "<message to=\"bob&quot;x@localhost\" id=\"1700000000123\" type=\"chat\">"
                      "<body>a &amp; &lt;b&gt; \"c\"</body>"
                      "<TIME xmlns=\"urn:xmpp:time\"><ts>1700000000</ts></TIME>"
                      "<extension xmlns=\"com.xml.extension\"><local_id>1700000000123</local_id>"
                      "<offline_id>1700000000123</offline_id><msgType>1</msgType>"
                      "<create_time>1700000000999</create_time><edit_time>1700000000999</edit_time></extension>"
                      "</message>");
    // The third argument alone turns chat into groupchat; the room address does not decide it.
    EXPECT_TRUE(XmppStanzas::message("x", "room@group.localhost", true, "5", 8, 0).contains("type=\"groupchat\""));
}

TEST(MessageStanzaTest, CharactersXmlDoesNotAllowAreWrittenAsReplacement)
{
    // A control character goes into the body, the address and the id, because each is written at a
    // different place and one forgotten place would make the whole stanza malformed.
    const QString stanza =
        XmppStanzas::message(QString::fromUtf16(u"a\u0001b"), QString::fromUtf16(u"bob\u0002@localhost"), false,
                             QString::fromUtf16(u"7\u0003"), 1, 0);
    EXPECT_TRUE(stanza.contains(QString::fromUtf16(u"<body>a\uFFFDb</body>"))) << stanza.toStdString();
    EXPECT_TRUE(stanza.contains(QString::fromUtf16(u"to=\"bob\uFFFD@localhost\" id=\"7\uFFFD\"")));
    EXPECT_TRUE(stanza.contains(QString::fromUtf16(u"<local_id>7\uFFFD</local_id>")));
    // Covers the whole stanza, so it would also fail on a line break or tab written between
    // elements.
    for (QChar c : stanza)
        EXPECT_GE(c.unicode(), 0x20) << "no control character";
}

TEST(MessageStanzaTest, ReadsBackWhatWasWritten)
{
    const QString body = QStringLiteral("x & <y> 😀 \"q\"");
    QString stanza = XmppStanzas::message(body, "me@localhost", false, "42", 8, 1'700'000'000'500);
    // The writer puts in no from, so one is added here as a server would. Position 8 is right
    // after "<message", which is eight characters long; a change to the start of the stanza needs
    // a new position.
    stanza.insert(8, QStringLiteral(" from='bob@localhost/Merisko-Windows-1'"));
    const XmppChatMessage m = XmppStanzas::readMessage(stanza);
    EXPECT_EQ(m.body, body);
    EXPECT_EQ(m.from, "bob@localhost/Merisko-Windows-1");
    EXPECT_EQ(m.id, "42");
    EXPECT_EQ(m.type, "chat");
    EXPECT_EQ(m.ts, "1700000000");
    const MessageExtentData ext = MessageExtentXml::parse(m.extension);
    // The extension keeps the full 1700000000500 ms for both times, while ts above holds only
    // 1700000000 seconds. The order here is local id, offline id, type, create time, edit time.
    EXPECT_EQ(ext, (MessageExtentData{"42", "42", 8, 1'700'000'000'500, 1'700'000'000'500}));
}

TEST(MessageStanzaTest, MissingPartsGiveDefaults)
{
    const XmppChatMessage m = XmppStanzas::readMessage(QStringLiteral("<message from='a@localhost'/>"));
    // A missing ts reads as "0" and a missing type as "normal". A missing extension is nullopt and
    // not an empty string, so callers can tell the two apart.
    EXPECT_EQ(m, (XmppChatMessage{"a@localhost", "", "", "0", "normal", std::nullopt}));
    const XmppChatMessage nested = XmppStanzas::readMessage(
        QStringLiteral("<message from='a@localhost'><stanza-id id='srv' type='x'/><body>b</body></message>"));
    EXPECT_EQ(nested.id, ""); // the id of an inner element is not the message's
    EXPECT_EQ(nested.type, "normal");
}

TEST(MessageExtentTest, ParsesLenientlyAndBuildsInOrder)
{
    // No extension and a null string both give the default values, so a caller can pass on
    // m.extension without testing it first.
    EXPECT_EQ(MessageExtentXml::parse(std::nullopt), MessageExtentData{});
    EXPECT_EQ(MessageExtentXml::parse(QString()), MessageExtentData{});
    // Text that is no number and an empty element both read as 0, and the absent offline_id
    // becomes an empty string. One bad field does not spoil the others: edit_time is still 12.
    EXPECT_EQ(MessageExtentXml::parse(QStringLiteral(
                  "<extension><msgType>abc</msgType><create_time></create_time><local_id a='1'>L</local_id>"
                  "<edit_time>12</edit_time></extension>")),
              (MessageExtentData{"L", "", 0, 0, 12}));
    // The ">" inside the quoted note must not end the start tag, or the text would come out as
    // "b'>L".
    EXPECT_EQ(
        MessageExtentXml::parse(QStringLiteral("<extension><local_id note='a>b'>L</local_id></extension>")).localId,
        "L");
    // The arguments are not in the order of the output: create time 1 and edit time 2 are passed
    // first but written last.
    EXPECT_EQ(MessageExtentXml::build(1, 2, "a&b", 3, "o"),
              "<extension xmlns=\"com.xml.extension\"><local_id>a&amp;b</local_id><offline_id>o</offline_id>"
              "<msgType>3</msgType><create_time>1</create_time><edit_time>2</edit_time></extension>");
}

TEST(PushTest, ReadsPushAndMucElements)
{
    const auto push = XmppStanzas::readPush(
        QStringLiteral("<iq type='set' id='p1'><push xmlns='x' type='TTD_Todo' jsonStr='{&quot;id&quot;:1}'/></iq>"));
    ASSERT_TRUE(push);
    EXPECT_EQ(push->type, "TTD_Todo");
    // The entities of the attribute are resolved on reading, so the value can go straight to a
    // JSON parser.
    EXPECT_EQ(push->data.value("jsonStr"), "{\"id\":1}");
    ASSERT_TRUE(push->pushIq());
    EXPECT_TRUE(push->pushIq()->isTeamPush());

    const auto noJson = XmppStanzas::readPush(QStringLiteral("<iq><push type='OtherLogin'/></iq>"));
    ASSERT_TRUE(noJson);
    // A push without jsonStr is still a push, with an empty payload.
    EXPECT_EQ(noJson->pushIq(), (PushMessageIq{"OtherLogin", ""}));
    EXPECT_FALSE(noJson->pushIq()->isTeamPush());

    // The push here has no type, so the muc element next to it decides the event and its type is
    // "muc".
    const auto muc = XmppStanzas::readPush(
        QStringLiteral("<iq><push/><muc account='a' roomName='r1' closeChat='1' roomAvatar='/img/x'/></iq>"));
    ASSERT_TRUE(muc);
    EXPECT_EQ(muc->type, "muc");
    // Eleven entries although the stanza carries only four attributes: the absent ones, such as
    // members, are present with empty values.
    EXPECT_EQ(muc->data.size(), 11);
    EXPECT_EQ(muc->data.value("roomName"), "r1");
    EXPECT_EQ(muc->data.value("closeChat"), "1");
    EXPECT_EQ(muc->data.value("members"), "");
    EXPECT_FALSE(muc->pushIq());

    // Without a type on the push and without a muc element there is no event, even when a payload
    // is there.
    EXPECT_FALSE(XmppStanzas::readPush(QStringLiteral("<iq><push jsonStr='x'/></iq>")));
    EXPECT_FALSE(XmppStanzas::readPush(QStringLiteral("<iq type='get'><ping xmlns='urn:xmpp:ping'/></iq>")));
    EXPECT_FALSE((XmppPushEvent{"", {}}).pushIq());
}

TEST(XmppUtilsTest, RoomServicesAreDeploymentSettings)
{
    // The defaults hold only while neither environment variable is set for the test run.
    EXPECT_EQ(XmppSettings{}.centreRoomService, "center");
    EXPECT_EQ(XmppSettings{}.groupRoomService, "group");
    qputenv("MARLOWFEN_CENTER_ROOM_SERVICE", "hall");
    qputenv("MARLOWFEN_GROUP_ROOM_SERVICE", "rooms");
    // Has to be constructed between setting and removing the variables. The names are kept in the
    // object, so the addresses below still use hall and rooms after the variables are gone.
    const XmppSettings deployed;
    qunsetenv("MARLOWFEN_CENTER_ROOM_SERVICE");
    qunsetenv("MARLOWFEN_GROUP_ROOM_SERVICE");
    EXPECT_EQ(XmppUtils::buildToJid("center1", deployed), "center1@hall.localhost");
    EXPECT_EQ(XmppUtils::buildToJid("group7", deployed), "group7@rooms.localhost");
}

TEST(XmppUtilsTest, AddressRules)
{
    XmppSettings s;
    s.centreRoomService = "centresvc";
    s.groupRoomService = "groupsvc";
    EXPECT_EQ(XmppUtils::buildToJid("bob", s), "bob@localhost");
    EXPECT_EQ(XmppUtils::buildToJid("group7", s), "group7@groupsvc.localhost");
    EXPECT_EQ(XmppUtils::buildToJid("center1", s), "center1@centresvc.localhost");
    // The name holds both words, and center wins over group.
    EXPECT_EQ(XmppUtils::buildToJid("centergroup", s), "centergroup@centresvc.localhost");
    EXPECT_EQ(XmppUtils::bareName("group7@groupsvc.localhost/bob"), "group7");
    EXPECT_EQ(XmppUtils::resourceOf("group7@groupsvc.localhost/bob"), "bob");
    // The resource starts after the first slash, so a later slash belongs to it.
    EXPECT_EQ(XmppUtils::resourceOf("a@b/c/d"), "c/d");
    EXPECT_EQ(XmppUtils::resourceOf("a@b"), "");
    EXPECT_EQ(XmppUtils::stripResource("a@b/c"), "a@b");
    // A name without "@" comes back unchanged.
    EXPECT_EQ(XmppUtils::bareName("plain"), "plain");
}

// One row of the message type table; an extension of nullopt means that the message carried none,
// which differs from one whose type is 0.
struct TypeCase {
    const char* name;
    QString body;
    std::optional<QString> extension;
    int code;
};
// GoogleTest finds this by argument lookup and prints the case name on a failure instead of the
// raw bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }
class ProtocolMsgTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ProtocolMsgTypeTest, GivesTheCode)
{
    // Only the body and the extension are filled in, and the call needs no service object, so no
    // connection is involved.
    XmppChatMessage m;
    m.body = GetParam().body;
    m.extension = GetParam().extension;
    EXPECT_EQ(XmppServiceImpl::protocolMsgType(m), GetParam().code);
}

// These five extensions differ only in msgType; ids and times are the same throughout, so a
// different result can come only from the type.
const QString kExt8 = MessageExtentXml::build(0, 0, "1", 8, "1");
const QString kExt1 = MessageExtentXml::build(0, 0, "1", 1, "1");
const QString kExt0 = MessageExtentXml::build(0, 0, "1", 0, "1");
const QString kExt24 = MessageExtentXml::build(0, 0, "1", 24, "1");
const QString kExt25 = MessageExtentXml::build(0, 0, "1", 25, "1");
// Holds the same video_path, img_path and duration keys as the plain video body below. That is why
// the body alone gives 24, and only an extension type of 25 makes it a lecture.
const QString kLectureBody =
    QString::fromUtf8("video_name≫Talk∯img_path≫/v/t.jpg∯video_path≫/v/t.mp4∯limit_time≫1700000060000∯duration≫01:05");
const QString kVideoBody = QString::fromUtf8("video_path≫/v/a.mp4∯img_path≫/v/a.jpg∯duration≫00:07");

// The rows fix the order of precedence. An image, video or voice body beats the extension, except
// that 25 on a video body stays 25. For other bodies a non-zero extension type counts, so "hello"
// with 8 gives 8. With type 0 or no extension the text decides: known phrases have their own
// codes, exactly nine numbers joined by "-" give 3, and the rest is 1. A duration counts as voice
// only together with the section sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtocolMsgTypeTest,
    ::testing::Values(TypeCase{"image even when the extension says text", "  /img/a.jpg", kExt1, 7},
                      TypeCase{"video", QString::fromUtf8("video_path≫x"), std::nullopt, 24},
                      TypeCase{"video the sender marks as video", kVideoBody, kExt24, 24},
                      TypeCase{"video even when the extension says text", kVideoBody, kExt1, 24},
                      TypeCase{"video even when the extension says voice", kVideoBody, kExt8, 24},
                      TypeCase{"lecture the sender marks as lecture", kLectureBody, kExt25, 25},
                      TypeCase{"lecture body without extension", kLectureBody, std::nullopt, 24},
                      TypeCase{"lecture body, extension type zero", kLectureBody, kExt0, 24},
                      TypeCase{"image even when the extension says lecture", "/img/a.jpg", kExt25, 7},
                      TypeCase{"voice even when the extension says lecture", QString::fromUtf8("voice_path≫x"), kExt25,
                               8},
                      TypeCase{"voice", QString::fromUtf8("voice_path≫x"), std::nullopt, 8},
                      TypeCase{"voice by duration", QString::fromUtf8("duration≫3§x"), std::nullopt, 8},
                      TypeCase{"duration without section sign", QString::fromUtf8("duration≫3"), std::nullopt, 1},
                      TypeCase{"extension type", "hello", kExt8, 8},
                      TypeCase{"extension zero falls through", QString::fromUtf8("我今天已完成运动"), kExt0, 15},
                      TypeCase{"family", QString::fromUtf8("关心家人"), std::nullopt, 18},
                      TypeCase{"water", QString::fromUtf8("浇zar"), std::nullopt, 19},
                      TypeCase{"earth", QString::fromUtf8("爱护地球"), std::nullopt, 20},
                      TypeCase{"space", QString::fromUtf8("为发展太空付出"), std::nullopt, 21},
                      TypeCase{"learning", QString::fromUtf8("学习塔芬"), std::nullopt, 22},
                      TypeCase{"quiet", QString::fromUtf8("静修"), std::nullopt, 26},
                      TypeCase{"meditation", QString::fromUtf8("冥想"), std::nullopt, 27},
                      TypeCase{"happiness nine numbers", "1-2-3-4-5-6-7-8-9.5", std::nullopt, 3},
                      TypeCase{"eight numbers", "1-2-3-4-5-6-7-8", std::nullopt, 1},
                      TypeCase{"ten numbers", "1-2-3-4-5-6-7-8-9-10", std::nullopt, 1},
                      TypeCase{"a part that is no number", "1-2-3-4-x-6-7-8-9", std::nullopt, 1},
                      TypeCase{"empty part", "1-2-3-4--6-7-8", std::nullopt, 1},
                      TypeCase{"text", "hello", std::nullopt, 1}));

} // namespace
