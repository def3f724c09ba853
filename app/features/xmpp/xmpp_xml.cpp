#include "xmpp_xml.h"

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           u == u'-' || u == u'.' || u == u':';
}

// Passes over a comment, processing instruction or CDATA section starting at lt. Gives the index behind it,
// -1 when it is still incomplete, or lt itself when there is no such markup at lt.
qsizetype skipSpecialMarkup(QStringView b, qsizetype lt)
{
    const QStringView at = b.mid(lt);
    auto behind = [&](qsizetype from, QStringView end) -> qsizetype {
        const qsizetype e = b.indexOf(end, from);
        return e < 0 ? -1 : e + end.size();
    };
    if (at.startsWith(u"<!--"))
        return behind(lt + 4, u"-->");
    if (at.startsWith(u"<![CDATA["))
        return behind(lt + 9, u"]]>");
    if (at.startsWith(u"<?"))
        return behind(lt + 2, u"?>");
    return lt;
}

enum class ScanTag { None, Open, Close, SelfClosing };

// A tag between lt and gt (the first ">" after lt) as the depth walk counts it.
ScanTag scanTag(QStringView b, qsizetype lt, qsizetype gt)
{
    qsizetype j = lt + 1;
    const bool closing = j < gt && b[j] == u'/';
    if (closing)
        ++j;
    const qsizetype nameStart = j;
    while (j < gt && isNameChar(b[j]))
        ++j;
    if (j == nameStart)
        return ScanTag::None;
    const bool fits = j == gt || isBlank(b[j]) || (b[j] == u'/' && j + 1 == gt);
    if (!fits)
        return ScanTag::None;
    if (closing)
        return ScanTag::Close;
    return b[gt - 1] == u'/' ? ScanTag::SelfClosing : ScanTag::Open;
}

XmlTake take(XmlTake::Kind kind, qsizetype consumed) { return XmlTake{kind, 0, 0, consumed}; }

} // namespace

XmlTake xmlTakeNext(QStringView b)
{
    const qsizetype n = b.size();
    qsizetype i = 0;
    while (i < n && isBlank(b[i]))
        ++i;
    if (i == n)
        return take(n > 0 ? XmlTake::Kind::Skipped : XmlTake::Kind::NeedMore, n);
    if (b[i] != u'<') {
        // Text in front of the first tag is dropped.
        const qsizetype lt = b.indexOf(u'<', i);
        return take(XmlTake::Kind::Skipped, lt < 0 ? n : lt);
    }
    if (i > 0)
        return take(XmlTake::Kind::Skipped, i);

    const qsizetype special = skipSpecialMarkup(b, 0);
    if (special < 0)
        return take(XmlTake::Kind::NeedMore, 0);
    if (special > 0) {
        if (b.startsWith(u"<![CDATA["))
            return take(XmlTake::Kind::Broken, 0); // character data outside any element
        return take(XmlTake::Kind::Skipped, special);
    }

    const qsizetype gt = b.indexOf(u'>');
    if (gt < 0)
        return take(XmlTake::Kind::NeedMore, 0);
    if (b.startsWith(u"</"))
        return take(b.startsWith(u"</stream:stream") ? XmlTake::Kind::StreamEnd : XmlTake::Kind::Broken, 0);
    const ScanTag first = scanTag(b, 0, gt);
    if (first == ScanTag::None)
        return take(XmlTake::Kind::Broken, 0);
    if (first == ScanTag::SelfClosing)
        return XmlTake{XmlTake::Kind::Element, 0, gt + 1, gt + 1};
    if (b.startsWith(u"<stream:stream"))
        return take(XmlTake::Kind::Skipped, gt + 1); // the server's stream header is never published

    int depth = 1;
    qsizetype p = gt + 1;
    for (;;) {
        const qsizetype lt = b.indexOf(u'<', p);
        if (lt < 0)
            return take(XmlTake::Kind::NeedMore, 0);
        const qsizetype behindSpecial = skipSpecialMarkup(b, lt);
        if (behindSpecial < 0)
            return take(XmlTake::Kind::NeedMore, 0);
        if (behindSpecial > lt) {
            p = behindSpecial;
            continue;
        }
        const qsizetype end = b.indexOf(u'>', lt + 1);
        if (end < 0)
            return take(XmlTake::Kind::NeedMore, 0);
        switch (scanTag(b, lt, end)) {
        case ScanTag::None:
            p = lt + 1;
            continue;
        case ScanTag::Close:
            if (depth == 1)
                return XmlTake{XmlTake::Kind::Element, 0, end + 1, end + 1};
            --depth;
            break;
        case ScanTag::Open:
            ++depth;
            break;
        case ScanTag::SelfClosing:
            break;
        }
        p = end + 1;
    }
}

std::pair<std::optional<QString>, QString> xmlTakeElement(const QString& buffer)
{
    const QStringView all(buffer);
    qsizetype offset = 0;
    for (;;) {
        const XmlTake t = xmlTakeNext(all.mid(offset));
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
        qsizetype tagEnd = -1;
        bool selfClosing = false;
        if (c == u'>') {
            tagEnd = j;
        } else if (c == u'/' && j + 1 < n && text[j + 1] == u'>') {
            tagEnd = j + 1;
            selfClosing = true;
        } else if (isBlank(c)) {
            tagEnd = text.indexOf(u'>', j);
            if (tagEnd < 0)
                return std::nullopt;
            selfClosing = text[tagEnd - 1] == u'/';
        } else {
            p = k + 1;
            continue;
        }
        if (selfClosing)
            return text.mid(k, tagEnd + 1 - k).toString();
        const QString close = QStringLiteral("</") + name.toString() + u'>';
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
    const qsizetype gt = el.indexOf(u'>');
    const qsizetype close = el.lastIndexOf(QString(QStringLiteral("</") + name.toString() + u'>'));
    if (gt < 0 || close < gt + 1)
        return {};
    return xmlDecodeEntities(el.mid(gt + 1, close - gt - 1));
}

QString xmlAttr(QStringView text, QStringView name)
{
    const qsizetype n = text.size();
    if (name.isEmpty())
        return {};
    qsizetype p = 0;
    for (;;) {
        const qsizetype k = text.indexOf(name, p);
        if (k < 0)
            return {};
        p = k + 1;
        qsizetype j = k + name.size();
        while (j < n && isBlank(text[j]))
            ++j;
        if (j >= n || text[j] != u'=')
            continue;
        ++j;
        while (j < n && isBlank(text[j]))
            ++j;
        if (j >= n || (text[j] != u'"' && text[j] != u'\''))
            continue;
        const qsizetype start = j + 1;
        qsizetype q = start;
        while (q < n && text[q] != u'"' && text[q] != u'\'')
            ++q;
        if (q >= n)
            continue;
        return xmlDecodeEntities(text.mid(start, q - start));
    }
}

QString xmlTagAttr(QStringView text, QStringView name)
{
    const qsizetype lt = text.indexOf(u'<');
    if (lt < 0)
        return {};
    const qsizetype n = text.size();
    qsizetype j = lt + 1;
    while (j < n && isNameChar(text[j]))
        ++j;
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
        if (j >= n || (text[j] != u'"' && text[j] != u'\''))
            return {};
        const QChar quote = text[j];
        const qsizetype end = text.indexOf(quote, j + 1);
        if (end < 0)
            return {};
        if (attrName == name)
            return xmlDecodeEntities(text.mid(j + 1, end - j - 1));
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
    while (amp >= 0) {
        out.append(text.mid(p, amp - p));
        p = amp + 1;
        // The longest reference is "&#x10FFFF;" (10 characters); look no further for the ";".
        const qsizetype semi = text.mid(amp, 12).indexOf(u';');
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
                for (QChar c : digits) {
                    const char16_t u = c.unicode();
                    const bool decimal = u >= u'0' && u <= u'9';
                    const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
                    allDigits = allDigits && (decimal || (hex && hexLetter));
                }
                bool ok = false;
                const uint value = allDigits ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
                if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF))
                    code = value;
            }
            if (code != 0) {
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

QString xmlEscape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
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

QString xmlEscapeAttr(QStringView text) { return xmlEscape(text).replace(QChar(u'"'), QStringLiteral("&quot;")); }
