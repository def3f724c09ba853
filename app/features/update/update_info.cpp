#include "update_info.h"

#include <QRegularExpression>

#include <array>
#include <utility>
#include <vector>

namespace {

using Field = QString UpdateInfo::*;

// The tags of other platforms' texts, the iOS link and the common version are in the manifest too; nothing reads
// them, so they are not looked up.
constexpr std::array<std::pair<const char*, Field>, 21> kTags{{
    {"version_apk", &UpdateInfo::version_apk},
    {"open_updata_apk", &UpdateInfo::open_updata_apk},
    {"user_updata_apk", &UpdateInfo::user_updata_apk},
    {"cn_url_apk", &UpdateInfo::cn_url_apk},
    {"en_url_apk", &UpdateInfo::en_url_apk},
    {"version_ios", &UpdateInfo::version_ios},
    {"version_win", &UpdateInfo::version_win},
    {"open_updata_win", &UpdateInfo::open_updata_win},
    {"user_updata_win", &UpdateInfo::user_updata_win},
    {"cn_descr_win", &UpdateInfo::cn_descr_win},
    {"en_descr_win", &UpdateInfo::en_descr_win},
    {"description_win", &UpdateInfo::description_win},
    {"cn_url_win", &UpdateInfo::cn_url_win},
    {"en_url_win", &UpdateInfo::en_url_win},
    {"open_updata", &UpdateInfo::open_updata},
    {"user_updata", &UpdateInfo::user_updata},
    {"cn_descr", &UpdateInfo::cn_descr},
    {"en_descr", &UpdateInfo::en_descr},
    {"description", &UpdateInfo::description},
    {"cn_url", &UpdateInfo::cn_url},
    {"en_url", &UpdateInfo::en_url},
}};

// The first <tag>text</tag> whose text holds no "<"; the manifest's producers write flat elements, and anything
// richer (attributes, nesting, CDATA) deliberately reads as empty.
QString valueOf(const QString& xml, const QRegularExpression& element)
{
    const QRegularExpressionMatch match = element.match(xml);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

const std::vector<QRegularExpression>& elementPatterns()
{
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> all;
        for (const auto& entry : kTags) {
            const QString tag = QRegularExpression::escape(QString::fromLatin1(entry.first));
            all.emplace_back(QStringLiteral("<%1>([^<]*)</%1>").arg(tag));
        }
        return all;
    }();
    return patterns;
}

// Comments may span lines. An unclosed one is left in place; a scan, not a pattern, keeps this linear on garbage.
QString withoutComments(const QString& xml)
{
    static const QString open = QStringLiteral("<!--");
    static const QString close = QStringLiteral("-->");
    QString out;
    out.reserve(xml.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype start = xml.indexOf(open, from);
        const qsizetype end = start < 0 ? -1 : xml.indexOf(close, start + open.size());
        if (end < 0) {
            out += QStringView(xml).mid(from);
            return out;
        }
        out += QStringView(xml).mid(from, start - from);
        from = end + close.size();
    }
}

} // namespace

UpdateInfo UpdateInfo::parse(const QString& xml)
{
    const QString text = withoutComments(xml);
    const auto& patterns = elementPatterns();
    UpdateInfo info;
    for (size_t i = 0; i < kTags.size(); ++i)
        info.*(kTags[i].second) = valueOf(text, patterns[i]);
    return info;
}
