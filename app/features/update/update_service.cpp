#include "update_service.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isDecimal(QStringView part)
{
    return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits without leading zeros ("0" for zero), so parts of any length compare without overflow.
QString canonicalDigits(QStringView digits)
{
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    return digits.mid(first).toString();
}

// A version part as a number: its canonical digits, and "0" for a missing part or one that is not an integer.
QString partNumber(const QStringList& parts, qsizetype index)
{
    if (index >= parts.size() || !isDecimal(parts[index]))
        return QStringLiteral("0");
    return canonicalDigits(parts[index]);
}

int compareNumbers(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

QString firstNonEmpty(std::initializer_list<QString> values)
{
    for (const QString& v : values)
        if (!v.isEmpty())
            return v;
    return {};
}

} // namespace

QUrl UpdateService::manifestUrl(const QString& country, const QString& chinaHost, const QString& downloadHost)
{
    const QString name = QString::fromLatin1(kManifestName);
    if (country == QLatin1String("China"))
        return QUrl(QStringLiteral("http://%1/download/%2").arg(chinaHost, name));
    return QUrl(QStringLiteral("http://%1/%2").arg(downloadHost, name));
}

QString UpdateService::normalizeVersion(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() <= 1 || !std::all_of(parts.begin(), parts.end(), [](const QString& p) { return isDecimal(p); }))
        return version;
    QStringList normalized;
    for (const QString& part : parts)
        normalized << canonicalDigits(part);
    return normalized.join(QLatin1Char('.'));
}

bool UpdateService::isVersionNewer(const QString& server, const QString& local)
{
    const QStringList s = server.split(QLatin1Char('.'));
    const QStringList l = local.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(s.size(), l.size()); ++i) {
        const int order = compareNumbers(partNumber(s, i), partNumber(l, i));
        if (order != 0)
            return order > 0;
    }
    return false;
}

bool UpdateService::needPrompt(const QString& local, const QString& openFlag, const QString& server,
                               const QString& grayList, const QString& userName)
{
    if (server.isEmpty() || local.isEmpty())
        return false;
    if (server == local)
        return false;
    if (openFlag == QLatin1String("true"))
        return true;
    if (userName.isEmpty())
        return false;
    const QStringList items = grayList.split(QLatin1Char(','));
    return std::any_of(items.begin(), items.end(), [&](const QString& item) { return item.trimmed() == userName; });
}

QString UpdateService::resolveOpenFlag(const UpdateInfo& info, bool windows)
{
    return firstNonEmpty({windows ? info.open_updata_win : info.open_updata_apk, info.open_updata});
}

QString UpdateService::resolveGrayList(const UpdateInfo& info, bool windows)
{
    return firstNonEmpty({windows ? info.user_updata_win : info.user_updata_apk, info.user_updata});
}

QString UpdateService::windowsUpgradeUrl(const QString& packageUrl, const QString& windowsUrl)
{
    if (!windowsUrl.isEmpty())
        return windowsUrl;
    const QUrl package(packageUrl, QUrl::StrictMode);
    if (!package.isValid() || package.path().isEmpty())
        return {};
    const QString path = package.path(QUrl::FullyEncoded);
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString host = package.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':')))
        host = QStringLiteral("[%1]").arg(host);
    return QStringLiteral("%1://%2%3Marlowfen.exe")
        .arg(package.scheme(), host, folder.isEmpty() ? QStringLiteral("/") : folder);
}

QString UpdateService::installerUrl(const UpdateInfo& info, bool china)
{
    if (china)
        return windowsUpgradeUrl(firstNonEmpty({info.cn_url_apk, info.cn_url}), info.cn_url_win);
    return windowsUpgradeUrl(firstNonEmpty({info.en_url_apk, info.en_url}), info.en_url_win);
}

QString UpdateService::description(const UpdateInfo& info, bool english)
{
    return firstNonEmpty({english ? info.en_descr_win : info.cn_descr_win, info.description_win,
                          english ? info.en_descr : info.cn_descr, info.description});
}
