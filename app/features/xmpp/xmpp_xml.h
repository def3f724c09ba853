#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// Text-level reading and writing of XMPP stanzas. The stream is handled as text, without an XML parser.

// One step of the splitter over the front of a receive buffer.
struct XmlTake {
    enum class Kind {
        Element,   // a complete top-level element at [elementStart, elementStart + elementLength)
        Skipped,   // something was passed over (blanks, text, a comment, a declaration, the stream header)
        NeedMore,  // nothing complete yet; wait for more text
        StreamEnd, // the peer's closing stream tag
        Broken,    // a stray end tag or markup that is no element: the stream cannot go on
    };

    Kind kind = Kind::NeedMore;
    qsizetype elementStart = 0;
    qsizetype elementLength = 0;
    qsizetype consumed = 0; // characters of the buffer used up by this step
};

// Cuts a growing receive buffer into top-level elements. It remembers where the scan of an unfinished element
// stopped, so an element that arrives in many chunks is read once rather than again with every chunk.
class XmlSplitter {
public:
    // One step over the front of buffer. After NeedMore, the next call must get the same front with more text
    // appended; after any other result, the buffer from `consumed` on.
    XmlTake next(QStringView buffer);
    // Forgets an unfinished element (the buffer was dropped).
    void reset() { *this = XmlSplitter(); }

private:
    enum class Item { None, Tag, Comment, CData, Instruction };
    enum class TagPart { Start, Name, Slash, Attributes };
    enum class End { Found, NeedMore, NotATag };

    End findItemEnd(QStringView b, qsizetype& end);
    End findTagEnd(QStringView b, qsizetype& end);

    // Positions are relative to the front of the buffer, which stays put while an element is unfinished.
    bool m_open = false;      // a "<" at the front began an element or markup not yet complete
    int m_depth = 0;          // open tags of the element (0 while its first tag is read)
    qsizetype m_pos = 0;      // where the search for the next "<" goes on
    Item m_item = Item::None; // unfinished markup beginning at m_itemStart
    qsizetype m_itemStart = 0;
    qsizetype m_scan = 0; // where the search for that markup's end goes on
    TagPart m_tagPart = TagPart::Start;
    qsizetype m_nameStart = 0;
    char16_t m_quote = 0; // inside an attribute value opened by this quote
};

// One step of a fresh splitter over the front of buffer.
XmlTake xmlTakeNext(QStringView buffer);

// The splitter as a pure function over a whole buffer: the first complete element and the rest behind it.
// Skippable text in front is passed over. A buffer that cannot go on (stream end, broken markup) gives no element
// and the buffer from that point on.
std::pair<std::optional<QString>, QString> xmlTakeElement(const QString& buffer);

// The index of the ">" that ends the tag beginning at lt; a ">" inside a quoted attribute value does not end it.
// -1 when the tag is not complete.
qsizetype xmlTagEnd(QStringView text, qsizetype lt);

// The first element with that name, as markup ("<name .../>" or "<name ...>...</name>"); nested elements of the
// same name are not counted.
std::optional<QString> xmlElement(QStringView text, QStringView name);

// The text inside the first element with that name, entities resolved; "" when missing or self-closing.
QString xmlText(QStringView text, QStringView name);

// The value of an attribute of the first tag in text, read up to the quote that opened it, entities resolved;
// "" when missing. Only whole attribute names of that tag count: a value never passes for another attribute.
QString xmlAttr(QStringView text, QStringView name);

// Replaces the five predefined entities and numeric character references; anything unreadable stays as it is.
QString xmlDecodeEntities(QStringView text);

// The text with every character that XML 1.0 does not allow (controls other than tab, line feed and carriage
// return, U+FFFE, U+FFFF, lone surrogates) replaced by U+FFFD: a server closes the stream on any of them.
QString xmlSanitize(QStringView text);

// Escaping for element text: "&", "<" and ">", with characters XML does not allow replaced (xmlSanitize).
QString xmlEscape(QStringView text);
// Escaping for attribute values written in double quotes: as xmlEscape, and the double quote.
QString xmlEscapeAttr(QStringView text);
