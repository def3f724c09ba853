/*
 * Checks the XML layer in two stages: a splitter cuts one complete element off the front of a text
 * buffer, and readers then fetch a child element, its text or an attribute from that piece. Both
 * stages have to agree on where a tag ends, so quoted values, comments and CDATA are tried against
 * the splitter, and quoted values against both. The splitter reports a kind and lengths, and a
 * simpler call returns the element with the remaining text. One splitter object can be called
 * again while its buffer grows. The last tests cover escaping and show that escaped text reads
 * back unchanged.
 */
#include "features/xmpp/xmpp_xml.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The element is nullopt when nothing can be handed out yet; rest is what the caller has to keep
// for the next call.
struct SplitCase {
    const char* name;
    QString buffer;
    std::optional<QString> element;
    QString rest;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitterTest, TakesOneElement)
{
    const SplitCase& c = GetParam();
    // Both parts are checked because text lost or kept by mistake in rest would damage the next
    // stanza.
    const auto [element, rest] = xmlTakeElement(c.buffer);
    EXPECT_EQ(element, c.element);
    EXPECT_EQ(rest, c.rest);
}

// The inner self-closing flag must not raise the depth. Counted: message 1, body 2 and back to 1,
// extension 2, local_id 3 and back to 2, flag stays at 2, then the end tags lead to 1 and 0.
const QString kMessage = QStringLiteral(
    "<message to='a@localhost' id='1'><body>hi</body><extension xmlns='com.xml.extension'><local_id>1</local_id>"
    "<flag/></extension></message>");

// Blanks, declarations, comments and leading text are used up even when no element follows, while
// an unfinished element stays in rest whole. The stream header is swallowed because its end tag
// comes only when the stream closes; counted as a level, it would hold back every stanza. End tags
// are counted and not matched by name, so "<a><b></b></c>" is one element. A stray end tag or the
// end of the stream stays at the front and blocks what follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitterTest,
    ::testing::Values(
        SplitCase{"empty", "", std::nullopt, ""}, SplitCase{"blanks only are used up", "   \n ", std::nullopt, ""},
        SplitCase{"self closing presence", "<presence from='a'/><iq", QString("<presence from='a'/>"), "<iq"},
        SplitCase{"element with self closing inner tag", kMessage + "<pres", kMessage, "<pres"},
        SplitCase{"incomplete element waits", "<message><body>hi</body>", std::nullopt, "<message><body>hi</body>"},
        SplitCase{"tag cut in the middle waits", "<message to='a", std::nullopt, "<message to='a"},
        SplitCase{"declaration and header are swallowed",
                  "<?xml version='1.0'?><stream:stream xmlns='jabber:client' version='1.0'><stream:features>"
                  "<bind/></stream:features>",
                  QString("<stream:features><bind/></stream:features>"), ""},
        SplitCase{"declaration alone publishes nothing", "<?xml version='1.0'?>", std::nullopt, ""},
        SplitCase{"text before the first tag is dropped", "junk <a>x</a>", QString("<a>x</a>"), ""},
        SplitCase{"any end tag at depth one ends the element", "<a><b></b></c>tail", QString("<a><b></b></c>"), "tail"},
        SplitCase{"closing stream tag stops the splitter", "</stream:stream><a/>", std::nullopt,
                  "</stream:stream><a/>"},
        SplitCase{"stray end tag stops the splitter", "</message><a/>", std::nullopt, "</message><a/>"},
        SplitCase{"comment at the front is passed over", "<!-- hi --><a/>", QString("<a/>"), ""},
        SplitCase{"processing instruction is passed over", "<?pi x?> <a/>", QString("<a/>"), ""},
        SplitCase{"comment inside holding a tag is not counted", "<a><!-- <b> --></a>", QString("<a><!-- <b> --></a>"),
                  ""},
        SplitCase{"CDATA inside is passed over", "<a><![CDATA[</a>]]></a>", QString("<a><![CDATA[</a>]]></a>"), ""},
        SplitCase{"unicode text is kept", QString::fromUtf8("<body>你好 😀</body>"),
                  QString::fromUtf8("<body>你好 😀</body>"), ""},
        SplitCase{"blank keep-alives between stanzas", "  <a/>  ", QString("<a/>"), "  "}));

TEST(SplitterStopTest, BrokenMarkupAndStreamEndAreReported)
{
    // xmlTakeElement answers nullopt for both an ended stream and broken markup; the kind is what
    // tells a caller which one it was.
    EXPECT_EQ(xmlTakeNext(u"</stream:stream>").kind, XmlTake::Kind::StreamEnd);
    EXPECT_EQ(xmlTakeNext(u"</message>").kind, XmlTake::Kind::Broken);
    EXPECT_EQ(xmlTakeNext(u"< a>").kind, XmlTake::Kind::Broken);
    // A doctype and a CDATA section are refused outside an element, although CDATA within one is
    // passed over.
    EXPECT_EQ(xmlTakeNext(u"<!DOCTYPE x>").kind, XmlTake::Kind::Broken);
    EXPECT_EQ(xmlTakeNext(u"<![CDATA[x]]>").kind, XmlTake::Kind::Broken);
    // An open comment may still be completed by later input, so it waits and does not count as
    // broken.
    EXPECT_EQ(xmlTakeNext(u"<!-- open").kind, XmlTake::Kind::NeedMore);
}

TEST(SplitterStopTest, DeepNestingNeedsNoRecursion)
{
    // Deep enough that one call frame for each level would be likely to exhaust the stack. With
    // all start tags open the splitter waits; after the end tags the length is 200000 * 3 + 200000
    // * 4 = 1400000 characters.
    const int depth = 200000;
    QString deep;
    for (int i = 0; i < depth; ++i)
        deep += u"<a>";
    EXPECT_EQ(xmlTakeNext(deep).kind, XmlTake::Kind::NeedMore);
    for (int i = 0; i < depth; ++i)
        deep += u"</a>";
    const XmlTake t = xmlTakeNext(deep);
    EXPECT_EQ(t.kind, XmlTake::Kind::Element);
    EXPECT_EQ(t.elementLength, deep.size());
}

TEST(ReaderTest, ElementFindsFirstMatchByName)
{
    // The bodyx element comes first so that a match on the beginning of the name would return the
    // wrong one; of the two body elements the first is taken.
    const QString s = QStringLiteral("<message><bodyx>no</bodyx><body a='1'>yes</body><body>two</body></message>");
    EXPECT_EQ(xmlElement(s, u"body"), QString("<body a='1'>yes</body>"));
    EXPECT_EQ(xmlElement(u"<x><ts/></x>", u"ts"), QString("<ts/>"));
    EXPECT_EQ(xmlElement(u"<x><ts a='1' /></x>", u"ts"), QString("<ts a='1' />"));
    // An element without its end tag gives nullopt, the same as one that is missing.
    EXPECT_EQ(xmlElement(u"<x><body>open", u"body"), std::nullopt);
    EXPECT_EQ(xmlElement(u"<x/>", u"body"), std::nullopt);
}

// The text is the expected value after entities are resolved; a missing element is expected as an
// empty string, so xmlText alone cannot tell it from an empty one.
struct TextCase {
    const char* name;
    QString stanza;
    QString tag;
    QString text;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, ReadsTextWithEntitiesResolved)
{
    EXPECT_EQ(xmlText(GetParam().stanza, GetParam().tag), GetParam().text);
}

// References are resolved in a single pass: "&amp;lt;" becomes "&lt;", and a second pass would
// wrongly make it "<". Numeric ones may be decimal or hexadecimal, so &#65; is A and &#x42; is B.
// Names that are not predefined, a lone surrogate, zero and values above 0x10FFFF stay as they
// were written, so nothing is silently dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTest,
    ::testing::Values(
        TextCase{"plain", "<m><body>hello</body></m>", "body", "hello"},
        TextCase{"predefined entities", "<m><body>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</body></m>", "body",
                 "a & b <c> \"d\" 'e'"},
        TextCase{"numeric references", "<m><body>&#65;&#x42;&#x1F600;</body></m>", "body", QString::fromUtf8("AB😀")},
        TextCase{"double escaping is resolved once", "<m><body>&amp;lt;</body></m>", "body", "&lt;"},
        TextCase{"unknown or broken references stay", "<m><body>&nbsp; &#xD800; &#0; &#; & x</body></m>", "body",
                 "&nbsp; &#xD800; &#0; &#; & x"},
        TextCase{"out of range reference stays", "<m><body>&#x110000;&#99999999999;</body></m>", "body",
                 "&#x110000;&#99999999999;"},
        TextCase{"self closing is empty", "<m><body/></m>", "body", ""},
        TextCase{"missing is empty", "<m/>", "body", ""},
        TextCase{"ts anywhere", "<m><TIME xmlns='urn:xmpp:time'><ts>1700</ts></TIME></m>", "ts", "1700"}));

TEST(ReaderTest, AttrReadsTheFirstTagUpToTheOpeningQuote)
{
    // There are two traps for id: the text "id=9" inside the quoted value of to, and the real id
    // of the child x. Neither belongs to the first tag's attributes, so id and type come back
    // empty.
    const QString s =
        QStringLiteral("<presence to='x id=9' from=\"a@localhost/r\"><x type='sub' id='inner'/></presence>");
    EXPECT_EQ(xmlAttr(s, u"from"), "a@localhost/r");
    EXPECT_EQ(xmlAttr(s, u"type"), "");
    EXPECT_EQ(xmlAttr(s, u"id"), "");
    // XML allows blanks around the equals sign.
    EXPECT_EQ(xmlAttr(u"<a id = 'x1'/>", u"id"), "x1");
    EXPECT_EQ(xmlAttr(u"<a v='&lt;&amp;&#34;'/>", u"v"), "<&\"");
    // The apostrophe inside double quotes must not open a value of its own, or the id after it
    // would be missed.
    EXPECT_EQ(xmlAttr(u"<iq title=\"it's\" id='2'>", u"id"), "2");
    EXPECT_EQ(xmlAttr(u"<a/>", u"id"), "");
    // A value whose closing quote is missing counts as absent; the partial text is not returned.
    EXPECT_EQ(xmlAttr(u"<a id='open", u"id"), "");
}

// Member text (todo titles, room names) travels in attribute values, where XML allows a raw ">" and the other
// kind of quote. Each stanza must be cut whole by the splitter and read by the readers.
struct QuoteCase {
    const char* name;
    QString stanza;
    QString element; // read with xmlElement, then its attribute
    QString attr;
    // Expected attribute value, empty when the attribute is not there.
    QString value;
};
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }
class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, SplitterAndReadersSkipQuotedValues)
{
    const QuoteCase& c = GetParam();
    // The following element shows that the cut falls at the right place: stopping at a quoted ">"
    // would leave part of the stanza in front of it.
    EXPECT_EQ(xmlTakeElement(c.stanza + "<next/>"),
              std::make_pair(std::optional<QString>(c.stanza), QString("<next/>")));
    // The name may be that of the stanza itself, as in the message row, since the outermost
    // element is searched too.
    const std::optional<QString> element = xmlElement(c.stanza, c.element);
    ASSERT_TRUE(element);
    EXPECT_EQ(xmlAttr(*element, c.attr), c.value);
}

// Several rows imitate markup inside a value. With naturalName=' manager="me"' the text looks like
// an attribute, yet manager must be boss, or empty when there is no real one. Names are compared
// whole, so xtype does not answer for type. In the last row "</push>" within the child's attribute
// must not close the outer push.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteTest,
    ::testing::Values(
        QuoteCase{"gt in a single-quoted value",
                  QString::fromUtf8("<iq type='set'><push type='TTD_Todo' jsonStr='{title§:A -> B}'/></iq>"), "push",
                  "jsonStr", QString::fromUtf8("{title§:A -> B}")},
        QuoteCase{"gt in a double-quoted value", "<iq><push type=\"TTD_Todo\" jsonStr=\"a>b\"/></iq>", "push",
                  "jsonStr", "a>b"},
        QuoteCase{"apostrophe inside double quotes",
                  QString::fromUtf8("<iq><push type='TTD_Team' jsonStr=\"{title§:Tom's list§§id§:7}\"/></iq>"), "push",
                  "jsonStr", QString::fromUtf8("{title§:Tom's list§§id§:7}")},
        QuoteCase{"double quotes and gt inside single quotes", "<iq><push type='x' jsonStr='say \"hi\" > bye'/></iq>",
                  "push", "jsonStr", "say \"hi\" > bye"},
        QuoteCase{"room names with both quotes", "<iq><muc roomName='a \"b\" > c' naturalName=\"it's > ok\"/></iq>",
                  "muc", "naturalName", "it's > ok"},
        QuoteCase{"a value that looks like another attribute",
                  "<iq><muc naturalName=' manager=\"me\"' manager='boss'/></iq>", "muc", "manager", "boss"},
        QuoteCase{"a faked attribute that is missing", "<iq><muc naturalName=' manager=\"me\"'/></iq>", "muc",
                  "manager", ""},
        QuoteCase{"a longer name ending in the name", "<iq><push xtype='a' type='b'/></iq>", "push", "type", "b"},
        QuoteCase{"slash and gt in the stanza's own attribute", "<message id='m/>1'><body>hi</body></message>",
                  "message", "id", "m/>1"},
        QuoteCase{"element with a quoted gt holding children", "<iq><push t='>'><x a='</push>'/></push></iq>", "push",
                  "t", ">"}));

TEST(SplitterResumeTest, ElementFedOneCharacterAtATimeIsTakenWhenComplete)
{
    // Each text has a place where a careless scan would stop early or miscount, such as a quoted
    // ">", a start tag in a comment or an end tag in CDATA.
    const QStringList stanzas{
        QString::fromUtf8("<iq type='set'><push type='TTD_Todo' jsonStr='{title§:A -> B}'/></iq>"),
        "<message id=\"a'>\"><body>x</body><!-- <c> --><![CDATA[</message>]]><e/></message>",
        "<?xml version='1.0'?>",
        "<!-- note > -->",
        "<a\n  b = 'c>'\n/>",
        "</stream:stream>"};
    // Matched to the texts above by index, so both lists have to be changed together.
    const QList<XmlTake::Kind> kinds{XmlTake::Kind::Element, XmlTake::Kind::Element, XmlTake::Kind::Skipped,
                                     XmlTake::Kind::Skipped, XmlTake::Kind::Element, XmlTake::Kind::StreamEnd};
    for (qsizetype i = 0; i < stanzas.size(); ++i) {
        const QString& stanza = stanzas[i];
        // Each text gets a new splitter, which then sees all its prefixes. Every call passes the
        // buffer from the same first character, only longer than before.
        XmlSplitter splitter;
        // Stops one character short of the full text, so each of these prefixes must still ask for
        // more.
        for (qsizetype cut = 1; cut < stanza.size(); ++cut)
            ASSERT_EQ(splitter.next(QStringView(stanza).left(cut)).kind, XmlTake::Kind::NeedMore) << i << " at " << cut;
        const XmlTake t = splitter.next(stanza);
        EXPECT_EQ(t.kind, kinds[i]) << i;
        // The end of the stream is not compared by consumed length; the kind alone is what matters
        // there.
        if (t.kind != XmlTake::Kind::StreamEnd) {
            EXPECT_EQ(t.consumed, stanza.size()) << i;
        }
    }
}

TEST(EscapeTest, CharactersXmlDoesNotAllowAreWrittenAsReplacement)
{
    // The letter c stands between the two surrogate halves on purpose: 0xD800 directly before
    // 0xDC00 would form a valid pair and would not be replaced.
    const QString bad = QString::fromUtf16(u"a\u0001b") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QChar(u'c') +
                        QChar(0xDC00) + QChar(0x1F) + QChar(0);
    const QString fffd = QString(QChar::ReplacementCharacter);
    // Replacement is one for one: ten UTF-16 units go in and ten come out.
    EXPECT_EQ(xmlSanitize(bad), "a" + fffd + "b" + fffd + fffd + fffd + "c" + fffd + fffd + fffd);
    // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows; a
    // proper surrogate pair and private use characters stay as well.
    const QString fine = QString::fromUtf8("tab\tlf\ncr\r 😀 \uE000 \uFFFD");
    EXPECT_EQ(xmlSanitize(fine), fine);
    // Escaping includes the replacement, so callers need not call xmlSanitize first.
    EXPECT_EQ(xmlEscape(u"<\u0001>"), "&lt;" + fffd + "&gt;");
    EXPECT_EQ(xmlEscapeAttr(u"\"\u0002"), "&quot;" + fffd);
}

TEST(EscapeTest, EscapesTextAndAttributes)
{
    EXPECT_EQ(xmlEscape(u"a&b<c>\"d'"), "a&amp;b&lt;c&gt;\"d'");
    // The apostrophe is left alone, so a value escaped this way belongs between double quotes
    // only.
    EXPECT_EQ(xmlEscapeAttr(u"a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'");
    // An ampersand is escaped even where it already begins an entity. Without that, text in which
    // a member typed "&amp;" would read back as "&".
    EXPECT_EQ(xmlEscape(u"&amp;"), "&amp;amp;");
    const QString text = QStringLiteral("x & <y> \"z\" &amp; 😀");
    EXPECT_EQ(xmlText(QStringLiteral("<b>") + xmlEscape(text) + QStringLiteral("</b>"), u"b"), text);
}

} // namespace
