/*
 * Decides whether to offer an update and works out the offer's URL and text. checkOnMount() runs
 * check() in the background; check() downloads the manifest into memory and passes it to decide().
 * An offer results only when the server's version is newer than the installed one and the manifest
 * is open to everyone or lists this user. The resolve, URL and description helpers try tags in
 * order of priority, and the first text that is not empty wins.
 */
#include "update_service.h"

#include "update_dialog.h"

#include "core/config/app_config.h"
#include "core/debug_log/log_file.h"
#include "core/network/http_request.h"
#include "core/platform/installer_platform.h"
#include "core/storage/app_prefs.h"
#include "core/utils/async.h"

#include <QBuffer>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <algorithm>

namespace {

bool isDecimal(QStringView part)
{
    // Accepts ASCII digits only, so an empty part, "-1" and "3b" are all refused.
    return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits without leading zeros ("0" for zero), so parts of any length compare without overflow.
QString canonicalDigits(QStringView digits)
{
    qsizetype first = 0;
    // Stops before the last digit, so "007" becomes "7" and "000" becomes "0" rather than an empty
    // text.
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
    // Without leading zeros the longer number is the larger one, and equal lengths sort as text
    // just as they do as numbers. Comparing "10" with "9" as text alone would put "10" first.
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

// Steps after the manifest arrived; every "no" leaves its reason in the log file.
std::optional<UpdateInfo> decide(const QString& xml)
{
    // Needs no log line of its own: check() has already logged the length as 0.
    if (xml.isEmpty())
        return std::nullopt;
    const UpdateInfo info = UpdateInfo::parse(xml);
    if (info.version_win.isEmpty()) {
        logToFile(QStringLiteral("[Update] skip: platform version tag empty (apk=%1 ios=%2 win=%3)")
                      .arg(info.version_apk, info.version_ios, info.version_win));
        return std::nullopt;
    }
    // Both sides are normalized because needPrompt() compares them as text, where "1.02" and "1.2"
    // would differ.
    const QString server = UpdateService::normalizeVersion(info.version_win);
    const QString local = UpdateService::normalizeVersion(InstallerPlatform::current().installedVersion());
    if (!UpdateService::isVersionNewer(server, local)) {
        logToFile(QStringLiteral("[Update] skip: server not newer (server=%1 local=%2)").arg(server, local));
        return std::nullopt;
    }
    const QString open = UpdateService::resolveOpenFlag(info, true);
    const QString gray = UpdateService::resolveGrayList(info, true);
    const QString me = AppPrefs::username();
    logToFile(QStringLiteral("[Update] platform=win server=") + server + QStringLiteral(" local=") + local +
              QStringLiteral(" open=") + open + QStringLiteral(" gray=") + gray + QStringLiteral(" me=") + me);
    if (!UpdateService::needPrompt(local, open, server, gray, me))
        return std::nullopt;
    return info;
}

} // namespace

void UpdateService::checkOnMount(QQuickItem* shell)
{
    // The pointer is a parameter, not a capture: parameters are kept in the coroutine frame, while
    // captures would go with the temporary lambda during the first suspension. QPointer turns null
    // if the shell is destroyed while the check runs.
    spawn(
        [](QPointer<QQuickItem> mounted) -> QCoro::Task<> {
            const std::optional<UpdateInfo> info = co_await check();
            if (info && mounted)
                UpdateDialog::show(mounted, *info);
        }(QPointer<QQuickItem>(shell)),
        QStringLiteral("[Update] check"));
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::check()
{
    try {
        const QUrl url = manifestUrl(AppPrefs::country(), AppConfig::chinaHost(), downloadHost());
        // Declared in this frame so that it outlives the request, which holds only a pointer to
        // it.
        QBuffer body;
        body.open(QIODevice::WriteOnly);
        HttpRequest::Call call;
        call.request = QNetworkRequest(url);
        call.limits = {kManifestConnectTimeoutMs, std::nullopt, kManifestReceiveTimeoutMs};
        call.sink = &body;
        try {
            const HttpRequest::Result result = co_await HttpRequest::send(nullptr, std::move(call));
            const QString xml = QString::fromUtf8(body.data());
            // The status is only logged here. A body that is not a manifest yields no version_win
            // and is skipped by decide().
            logToFile(QStringLiteral("[Update] xml status=%1 len=%2").arg(result.status).arg(xml.size()));
            co_return decide(xml);
        } catch (const TransportError& e) {
            // Failures of the transfer are logged apart from the rest, which the outer handler
            // takes; both answer with no offer.
            logToFile(QStringLiteral("[Update] fetch fail: ") + QString::fromUtf8(e.what()));
            co_return std::nullopt;
        }
    } catch (const std::exception& e) {
        logToFile(QStringLiteral("[Update] check error: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QString UpdateService::downloadHost()
{
    const QString configured = qEnvironmentVariable("MARLOWFEN_DOWNLOAD_HOST");
    // A variable that is set but empty counts as not set.
    return configured.isEmpty() ? QStringLiteral("download.marlowfen.example") : configured;
}

QUrl UpdateService::manifestUrl(const QString& country, const QString& chinaHost, const QString& downloadHost)
{
    const QString name = QString::fromLatin1(kManifestName);
    // An exact, case-sensitive match; any other text, the empty one included, leads to the
    // download host.
    if (country == QLatin1String("China"))
        return QUrl(AppConfig::rootUrl(chinaHost) + QStringLiteral("/download/") + name);
    return QUrl(AppConfig::rootUrl(downloadHost) + QLatin1Char('/') + name);
}

QString UpdateService::normalizeVersion(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    // A version with a single part or a part that is not a number is returned unchanged. Otherwise
    // "1.02.0" becomes "1.2.0"; trailing zero parts are kept.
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
    // The first differing part decides, and the shorter version is filled up with zeros: "1.10" is
    // newer than "1.9", while "1.2.0" is not newer than "1.2".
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
    // Only the exact text "true" opens the offer to everyone; anything else leaves it to the gray
    // list.
    if (openFlag == QLatin1String("true"))
        return true;
    // An empty name would otherwise match the empty item in a list such as "a,,b".
    if (userName.isEmpty())
        return false;
    const QStringList items = grayList.split(QLatin1Char(','));
    return std::any_of(items.begin(), items.end(), [&](const QString& item) { return item.trimmed() == userName; });
}

QString UpdateService::resolveOpenFlag(const UpdateInfo& info, bool windows)
{
    // The fallback applies only to an empty tag, so a platform flag of "false" wins over a common
    // flag of "true".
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
    // Strict parsing rejects a malformed address instead of repairing it; an empty one is invalid
    // too.
    const QUrl package(packageUrl, QUrl::StrictMode);
    if (!package.isValid() || package.path().isEmpty())
        return {};
    const QString path = package.path(QUrl::FullyEncoded);
    // Keeps everything up to the last slash: "/app/x.apk" gives "/app/". Without a slash the
    // result is empty, and "/" is used below.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString host = package.host(QUrl::FullyEncoded);
    // QUrl::host() returns an IPv6 address without its brackets; they must be back before a port
    // is appended.
    if (host.contains(QLatin1Char(':')))
        host = QStringLiteral("[%1]").arg(host);
    // Beside the package on the server's files port, whatever port the package named.
    if (const quint16 port = AppConfig::filesPort(); port != 80)
        host += QStringLiteral(":%1").arg(port);
    // All three values go into one arg() call, because the encoded folder may contain sequences
    // such as "%20" that a further arg() would take for placeholders.
    return QStringLiteral("%1://%2%3Marlowfen.exe")
        .arg(package.scheme(), host, folder.isEmpty() ? QStringLiteral("/") : folder);
}

QString UpdateService::installerUrl(const UpdateInfo& info, bool china)
{
    // The two regions do not stand in for each other: if the chosen one has no usable URL, the
    // result is empty and the dialog reports a failure.
    if (china)
        return windowsUpgradeUrl(firstNonEmpty({info.cn_url_apk, info.cn_url}), info.cn_url_win);
    return windowsUpgradeUrl(firstNonEmpty({info.en_url_apk, info.en_url}), info.en_url_win);
}

QString UpdateService::description(const UpdateInfo& info, bool english)
{
    // Windows texts come before common ones, so description_win wins over en_descr even for an
    // English reader.
    return firstNonEmpty({english ? info.en_descr_win : info.cn_descr_win, info.description_win,
                          english ? info.en_descr : info.cn_descr, info.description});
}
