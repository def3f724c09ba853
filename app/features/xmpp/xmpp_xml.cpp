/*
 * Cuts the incoming stream into elements, reads values out of them and escapes text for writing,
 * all by scanning characters. XmlSplitter::next looks for a "<", lets findItemEnd or findTagEnd
 * find where that markup ends, and counts open tags until the element closes; its members keep the
 * scan position between calls. The reading functions work on a complete element: xmlText builds on
 * xmlElement and xmlTagEnd, and both xmlText and xmlAttr resolve entities last. On the writing
 * side xmlEscapeAttr adds to xmlEscape, which runs xmlSanitize first.
 */
#include "xmpp_xml.h"

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' ||
           u == u'.' || u == u':';
}

XmlTake take(XmlTake::Kind kind, qsizetype consumed) { return XmlTake{kind, 0, 0, consumed}; }

bool isQuote(QChar c) { return c == u'"' || c == u'\''; }

} // namespace

// Passes over whatever precedes a tag, then loops over the markup until the element is complete.
// For "<a><b/></a>" the first tag sets the depth to 1, "<b/>" leaves it there, and "</a>" at depth
// 1 returns an Element of length 11. Results other than NeedMore leave the splitter closed, so the
// next call starts on a new front.
XmlTake XmlSplitter::next(QStringView b)
{
    const qsizetype n = b.size();
    if (!m_open) {
        qsizetype i = 0;
        while (i < n && isBlank(b[i]))
            ++i;
        // An empty buffer must give NeedMore: a Skipped that consumes nothing would keep a
        // caller's loop running forever.
        if (i == n)
            return take(n > 0 ? XmlTake::Kind::Skipped : XmlTake::Kind::NeedMore, n);
        if (b[i] != u'<') {
            // Text in front of the first tag is dropped.
            const qsizetype lt = b.indexOf(u'<', i);
            return take(XmlTake::Kind::Skipped, lt < 0 ? n : lt);
        }
        // Blanks are a step of their own so that an element starts at index 0; the prefix tests
        // and the zero elementStart below rely on that.
        if (i > 0)
            return take(XmlTake::Kind::Skipped, i);
        reset();
        m_open = true;
    }

    for (;;) {
        if (m_item == Item::None) {
            const qsizetype lt = b.indexOf(u'<', m_pos);
            if (lt < 0) {
                // Text already searched holds no "<", so the next call looks only at what was
                // appended.
                m_pos = n;
                return take(XmlTake::Kind::NeedMore, 0);
            }
            m_itemStart = lt;
            m_item = Item::Tag;
            m_tagPart = TagPart::Start;
            m_scan = lt + 1;
            m_quote = 0;
            // A name character or "/" settles that this is a tag, which spares ordinary tags the
            // comparisons with the longer openers.
            const bool plainTag = lt + 1 < n && (isNameChar(b[lt + 1]) || b[lt + 1] == u'/');
            if (!plainTag) {
                const QStringView at = b.mid(lt);
                auto startsLike = [&](QStringView opener) {
                    return at.size() < opener.size() ? opener.startsWith(at) : at.startsWith(opener);
                };
                // The buffer may stop inside an opener: "<!-" can still become a comment and
                // "<![CD" character data. "<!D" fits neither, stays a Tag and is later found to be
                // no tag.
                const bool undecided = at.size() < 2 || (at.size() < 4 && startsLike(u"<!--")) ||
                                       (at.size() < 9 && startsLike(u"<![CDATA["));
                if (undecided) {
                    // Forgetting the item and pointing m_pos back at the "<" makes the next call
                    // classify it again with more text.
                    m_item = Item::None;
                    m_pos = lt;
                    return take(XmlTake::Kind::NeedMore, 0);
                }
                if (at.startsWith(u"<!--")) {
                    m_item = Item::Comment;
                    m_scan = lt + 4;
                } else if (at.startsWith(u"<![CDATA[")) {
                    if (m_depth == 0) {
                        reset();
                        return take(XmlTake::Kind::Broken, 0); // character data outside any element
                    }
                    m_item = Item::CData;
                    m_scan = lt + 9;
                } else if (at.startsWith(u"<?")) {
                    m_item = Item::Instruction;
                    m_scan = lt + 2;
                }
            }
        }

        // On NeedMore m_item stays set, so the next call skips the classification above and
        // resumes the search for the end at m_scan.
        qsizetype end = -1;
        const End found = findItemEnd(b, end);
        if (found == End::NeedMore)
            return take(XmlTake::Kind::NeedMore, 0);
        const Item item = std::exchange(m_item, Item::None);
        const qsizetype lt = m_itemStart;
        m_pos = end + 1;

        if (item != Item::Tag) {
            if (m_depth == 0) {
                reset();
                return take(XmlTake::Kind::Skipped, end + 1);
            }
            continue; // comments, instructions and character data inside an element are passed over
        }
        // Reading b[lt + 1] is within bounds, because any answer but NeedMore means that at least
        // one character behind the "<" was seen.
        const bool closing = b[lt + 1] == u'/';
        if (m_depth == 0) {
            if (closing) {
                // With no element open, an end tag can only belong to the stream itself; any other
                // one is Broken. Nothing is consumed, since the stream does not go on either way.
                const bool streamEnd = b.startsWith(u"</stream:stream");
                reset();
                return take(streamEnd ? XmlTake::Kind::StreamEnd : XmlTake::Kind::Broken, 0);
            }
            if (found == End::NotATag) {
                reset();
                return take(XmlTake::Kind::Broken, 0);
            }
            // A self-closing first tag is the whole element, so the depth never rises.
            if (b[end - 1] == u'/') {
                reset();
                return XmlTake{XmlTake::Kind::Element, 0, end + 1, end + 1};
            }
            // The header is consumed alone without raising the depth. Counted as an open tag, it
            // would hold all later stanzas inside one element that ends only with the stream.
            if (b.startsWith(u"<stream:stream")) {
                reset();
                return take(XmlTake::Kind::Skipped, end + 1); // the server's stream header is never published
            }
            m_depth = 1;
            continue;
        }
        if (found == End::NotATag) {
            // Only the "<" itself is passed, so in "1 < 2 <b/>" the "<b/>" is still found. This
            // also replaces the m_pos set above, which is no use here because end was not filled
            // in.
            m_pos = lt + 1; // a stray "<" in text
            continue;
        }
        if (closing) {
            // Depth alone decides that the element is complete; the names of start and end tags
            // are not compared.
            if (m_depth == 1) {
                reset();
                return XmlTake{XmlTake::Kind::Element, 0, end + 1, end + 1};
            }
            --m_depth;
        } else if (b[end - 1] != u'/') {
            ++m_depth;
        }
    }
}

// Finds the last character of the current markup and stores its index in end, which is left
// untouched unless the result is Found. Tags need the quote-aware scan of findTagEnd; the other
// kinds end at a fixed terminator.
XmlSplitter::End XmlSplitter::findItemEnd(QStringView b, qsizetype& end)
{
    QStringView terminator;
    switch (m_item) {
    case Item::Tag:
        return findTagEnd(b, end);
    case Item::Comment:
        terminator = u"-->";
        break;
    case Item::CData:
        terminator = u"]]>";
        break;
    case Item::Instruction:
        terminator = u"?>";
        break;
    case Item::None:
        return End::NotATag;
    }
    const qsizetype e = b.indexOf(terminator, m_scan);
    if (e < 0) {
        // The terminator may be split between chunks, so the search resumes early enough to see
        // its beginning: with 10 characters and "-->" it goes on at 8. The maximum keeps it behind
        // the opener, so the dashes of "<!--" are not taken for part of the end.
        m_scan = std::max(m_scan, b.size() - terminator.size() + 1);
        return End::NeedMore;
    }
    end = e + terminator.size() - 1;
    return End::Found;
}

// A tag is "<", an optional "/", a name, then ">", "/>" or white space and attributes up to a ">" outside quotes.
XmlSplitter::End XmlSplitter::findTagEnd(QStringView b, qsizetype& end)
{
    const qsizetype n = b.size();
    // m_tagPart, m_scan and m_quote live in the object, so a tag cut at any character continues in
    // the same part on the next call.
    for (;;) {
        if (m_scan >= n)
            return End::NeedMore;
        switch (m_tagPart) {
        case TagPart::Start:
            // The slash of an end tag is stepped over here; the name part then treats both sorts
            // of tag alike.
            m_nameStart = b[m_scan] == u'/' ? m_scan + 1 : m_scan;
            m_scan = m_nameStart;
            m_tagPart = TagPart::Name;
            break;
        case TagPart::Name: {
            while (m_scan < n && isNameChar(b[m_scan]))
                ++m_scan;
            // A name that reaches the end of the buffer may still grow, so nothing is decided yet.
            if (m_scan == n)
                return End::NeedMore;
            const QChar c = b[m_scan];
            // An empty name, as in "< " or "</>", means the "<" did not start a tag.
            if (m_scan == m_nameStart)
                return End::NotATag;
            if (c == u'>') {
                end = m_scan;
                return End::Found;
            }
            if (c == u'/')
                m_tagPart = TagPart::Slash;
            else if (isBlank(c))
                m_tagPart = TagPart::Attributes;
            else
                return End::NotATag;
            ++m_scan;
            break;
        }
        case TagPart::Slash:
            // A slash directly behind the name must be followed by ">". It is a part of its own
            // because that ">" may come with the next chunk.
            if (b[m_scan] != u'>')
                return End::NotATag;
            end = m_scan;
            return End::Found;
        case TagPart::Attributes:
            // Inside a value only the same quote matters, so the ">" in "<a b='x>y'>" does not end
            // the tag. m_quote is 0 outside values.
            if (m_quote != 0) {
                const qsizetype q = b.indexOf(QChar(m_quote), m_scan);
                if (q < 0) {
                    m_scan = n;
                    return End::NeedMore;
                }
                m_quote = 0;
                m_scan = q + 1;
                break;
            }
            while (m_scan < n && b[m_scan] != u'>' && !isQuote(b[m_scan]))
                ++m_scan;
            if (m_scan == n)
                return End::NeedMore;
            if (b[m_scan] == u'>') {
                end = m_scan;
                return End::Found;
            }
            m_quote = b[m_scan].unicode();
            ++m_scan;
            break;
        }
    }
}

XmlTake xmlTakeNext(QStringView buffer) { return XmlSplitter().next(buffer); }

std::pair<std::optional<QString>, QString> xmlTakeElement(const QString& buffer)
{
    const QStringView all(buffer);
    XmlSplitter splitter;
    qsizetype offset = 0;
    for (;;) {
        // Positions in t count from offset, hence the additions below. For "  <a/>x" the first
        // step skips 2 characters, the second gives "<a/>", and "x" is the rest.
        const XmlTake t = splitter.next(all.mid(offset));
        switch (t.kind) {
        case XmlTake::Kind::Element:
            return {all.mid(offset + t.elementStart, t.elementLength).toString(),
                    all.mid(offset + t.consumed).toString()};
        case XmlTake::Kind::Skipped:
            offset += t.consumed;
            if (offset >= all.size())
                return {std::nullopt, QString()};
            continue;
        default:
            return {std::nullopt, all.mid(offset).toString()};
        }
    }
}

qsizetype xmlTagEnd(QStringView text, qsizetype lt)
{
    char16_t quote = 0;
    for (qsizetype i = lt + 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == u'>') {
            return i;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        }
    }
    return -1;
}

std::optional<QString> xmlElement(QStringView text, QStringView name)
{
    const QString open = u'<' + name.toString();
    const qsizetype n = text.size();
    qsizetype p = 0;
    for (;;) {
        const qsizetype k = text.indexOf(open, p);
        if (k < 0)
            return std::nullopt;
        const qsizetype j = k + open.size();
        if (j >= n)
            return std::nullopt;
        const QChar c = text[j];
        // The name must end here: a search for "item" also hits "<items>", which is passed over
        // before looking further.
        if (c != u'>' && c != u'/' && !isBlank(c)) {
            p = k + 1;
            continue;
        }
        const qsizetype tagEnd = xmlTagEnd(text, k);
        if (tagEnd < 0)
            return std::nullopt;
        if (text[tagEnd - 1] == u'/')
            return text.mid(k, tagEnd + 1 - k).toString();
        const QString close = QStringLiteral("</") + name.toString() + u'>';
        // The first matching end tag wins, so "a" in "<a>1<a>2</a>3</a>" gives "<a>1<a>2</a>".
        const qsizetype e = text.indexOf(close, tagEnd + 1);
        if (e < 0)
            return std::nullopt;
        return text.mid(k, e + close.size() - k).toString();
    }
}

QString xmlText(QStringView text, QStringView name)
{
    const std::optional<QString> element = xmlElement(text, name);
    if (!element || element->endsWith(u"/>"))
        return {};
    const QStringView el(*element);
    const qsizetype gt = xmlTagEnd(el, 0);
    const qsizetype close = el.lastIndexOf(QString(QStringLiteral("</") + name.toString() + u'>'));
    if (gt < 0 || close < gt + 1)
        return {};
    // Entities are resolved only after the cut, so an escaped "&lt;" in the content cannot be
    // mistaken for markup. Tags of nested elements stay in the result.
    return xmlDecodeEntities(el.mid(gt + 1, close - gt - 1));
}

QString xmlAttr(QStringView text, QStringView name)
{
    const qsizetype lt = text.indexOf(u'<');
    if (lt < 0)
        return {};
    const qsizetype n = text.size();
    qsizetype j = lt + 1;
    while (j < n && isNameChar(text[j]))
        ++j;
    // Walks the attributes in order and jumps over each value whole. Asking for "id" in "<a x='
    // id=1' id='2'>" therefore gives "2", not the text inside x.
    for (;;) {
        while (j < n && isBlank(text[j]))
            ++j;
        const qsizetype nameStart = j;
        while (j < n && isNameChar(text[j]))
            ++j;
        if (j == nameStart)
            return {}; // end of the tag or something that is no attribute
        const QStringView attrName = text.mid(nameStart, j - nameStart);
        while (j < n && isBlank(text[j]))
            ++j;
        if (j >= n || text[j] != u'=')
            return {};
        ++j;
        while (j < n && isBlank(text[j]))
            ++j;
        if (j >= n || !isQuote(text[j]))
            return {};
        const QChar quote = text[j];
        const qsizetype end = text.indexOf(quote, j + 1);
        if (end < 0)
            return {};
        if (attrName == name)
            return xmlDecodeEntities(text.mid(j + 1, end - j - 1));
        // Continues behind the closing quote, so the next name starts outside any value.
        j = end + 1;
    }
}

QString xmlDecodeEntities(QStringView text)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype p = 0;
    // One pass over the input; replaced text is not looked at again, so "&amp;lt;" becomes "&lt;"
    // and not "<".
    while (amp >= 0) {
        out.append(text.mid(p, amp - p));
        p = amp + 1;
        // The longest reference is "&#x10FFFF;" (10 characters); look no further for the ";".
        const qsizetype semi = text.mid(amp, 12).indexOf(u';');
        // The index counts from the "&". In "&#65;" it is 4, the reference is "#65" and the result
        // is "A"; an index of 1 would be the empty reference "&;".
        if (semi > 1) {
            const QStringView ref = text.mid(amp + 1, semi - 1);
            char32_t code = 0;
            if (ref == u"amp")
                code = u'&';
            else if (ref == u"lt")
                code = u'<';
            else if (ref == u"gt")
                code = u'>';
            else if (ref == u"quot")
                code = u'"';
            else if (ref == u"apos")
                code = u'\'';
            else if (ref.size() >= 2 && ref[0] == u'#') {
                const bool hex = ref[1] == u'x';
                const QStringView digits = ref.mid(hex ? 2 : 1);
                bool allDigits = !digits.isEmpty();
                // Digits are checked by hand because toUInt also accepts signs and surrounding
                // white space.
                for (QChar c : digits) {
                    const char16_t u = c.unicode();
                    const bool decimal = u >= u'0' && u <= u'9';
                    const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
                    allDigits = allDigits && (decimal || (hex && hexLetter));
                }
                bool ok = false;
                const uint value = allDigits ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
                // Zero, surrogates and values above U+10FFFF leave code at 0, which stands for
                // unreadable: only the "&" is copied and the scan goes on right behind it.
                if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                    code = value;
            }
            if (code != 0) {
                // A code point above U+FFFF needs two UTF-16 units, so it cannot be appended as a
                // single QChar.
                out.append(QStringView(QString::fromUcs4(&code, 1)));
                p = amp + semi + 1;
            } else {
                out.append(u'&');
            }
        } else {
            out.append(u'&');
        }
        amp = text.indexOf(u'&', p);
    }
    out.append(text.mid(p));
    return out;
}

QString xmlSanitize(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // A valid pair is copied as a unit, since each half alone would fail the test below.
        // Replacement is one for one, so the result is as long as the input.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append(text.mid(i, 2));
            ++i;
            continue;
        }
        const bool allowed =
            u == u'\t' || u == u'\n' || u == u'\r' || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u <= 0xFFFD);
        out.append(allowed ? QChar(u) : QChar::ReplacementCharacter);
    }
    return out;
}

QString xmlEscape(QStringView text)
{
    const QString clean = xmlSanitize(text);
    QString out;
    out.reserve(clean.size());
    // Each input character is looked at once, so the "&" of an inserted entity is not escaped
    // again: "a<b&c" becomes "a&lt;b&amp;c".
    for (QChar c : clean) {
        switch (c.unicode()) {
        case u'&':
            out.append(u"&amp;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

// The quote is replaced last; done before xmlEscape, its "&quot;" would turn into "&amp;quot;".
QString xmlEscapeAttr(QStringView text) { return xmlEscape(text).replace(QChar(u'"'), QStringLiteral("&quot;")); }
