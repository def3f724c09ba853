/*
 * Writes and reads the app's extension element as plain text, without building an XML tree. Both
 * directions share the same five field names, so a renamed field must change in both. Parsing is
 * lenient: a missing or unreadable field becomes an empty string or zero, and nothing is reported.
 */
#include "message_extent_xml.h"

#include "xmpp_xml.h"

namespace {

// Text from the end of the first opening tag of that name to the next closing tag of that name.
QString fieldText(QStringView text, QStringView name)
{
    // The name is matched as a prefix and the next character decides, so a search for "msgType"
    // passes over "<msgTypeX>". In "<msgType>5</msgType>" the tag ends at index 8 and the closing
    // tag starts at 10, which leaves the one character "5".
    const QString open = u'<' + name.toString();
    qsizetype p = 0;
    for (;;) {
        const qsizetype k = text.indexOf(open, p);
        if (k < 0)
            return {};
        const qsizetype j = k + open.size();
        if (j < text.size() &&
            (text[j] == u'>' || text[j] == u' ' || text[j] == u'\t' || text[j] == u'\n' || text[j] == u'\r')) {
            const qsizetype gt = xmlTagEnd(text, k);
            // A self-closing tag or one that never ends counts as an empty field.
            if (gt < 0 || text[gt - 1] == u'/')
                return {};
            const qsizetype close = text.indexOf(QString(QStringLiteral("</") + name.toString() + u'>'), gt + 1);
            if (close < 0)
                return {};
            return xmlDecodeEntities(text.mid(gt + 1, close - gt - 1));
        }
        p = k + 1;
    }
}

qint64 number(const QString& text)
{
    // Empty, non-numeric and overflowing text all give 0, so callers can't tell them from a real
    // zero.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

QString MessageExtentXml::build(qint64 createTime, qint64 editTime, const QString& localId, qint64 msgType,
                                const QString& offlineId)
{
    // Passing all values in one arg call fills the places in a single pass, so a "%2" inside an id
    // stays as it is. The ids are escaped because they may hold markup characters.
    return QStringLiteral("<extension xmlns=\"com.xml.extension\"><local_id>%1</local_id><offline_id>%2</offline_id>"
                          "<msgType>%3</msgType><create_time>%4</create_time><edit_time>%5</edit_time></extension>")
        .arg(xmlEscape(localId), xmlEscape(offlineId), QString::number(msgType), QString::number(createTime),
             QString::number(editTime));
}

MessageExtentData MessageExtentXml::parse(const std::optional<QString>& extension)
{
    if (!extension || extension->isEmpty())
        return {};
    const QStringView text(*extension);
    MessageExtentData data;
    data.localId = fieldText(text, u"local_id");
    data.offlineId = fieldText(text, u"offline_id");
    data.msgType = number(fieldText(text, u"msgType"));
    data.createTime = number(fieldText(text, u"create_time"));
    data.editTime = number(fieldText(text, u"edit_time"));
    return data;
}
