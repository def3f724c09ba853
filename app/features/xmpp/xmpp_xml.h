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

// Looks at the front of buffer and takes at most one top-level element (or one piece of skippable text).
XmlTake xmlTakeNext(QStringView buffer);

// The splitter as a pure function over a whole buffer: the first complete element and the rest behind it.
// Skippable text in front is passed over. A buffer that cannot go on (stream end, broken markup) gives no element
// and the buffer from that point on.
std::pair<std::optional<QString>, QString> xmlTakeElement(const QString& buffer);

// The first element with that name, as markup ("<name .../>" or "<name ...>...</name>"); nested elements of the
// same name are not counted.
std::optional<QString> xmlElement(QStringView text, QStringView name);

// The text inside the first element with that name, entities resolved; "" when missing or self-closing.
QString xmlText(QStringView text, QStringView name);

// The first value written as name="value" or name='value' anywhere in text, entities resolved; "" when missing.
// No boundary is required in front of the name.
QString xmlAttr(QStringView text, QStringView name);

// The value of an attribute of the first tag of text only, with the name standing on its own.
QString xmlTagAttr(QStringView text, QStringView name);

// Replaces the five predefined entities and numeric character references; anything unreadable stays as it is.
QString xmlDecodeEntities(QStringView text);

// Escaping for element text: "&", "<" and ">".
QString xmlEscape(QStringView text);
// Escaping for attribute values written in double quotes: as xmlEscape, and the double quote.
QString xmlEscapeAttr(QStringView text);
