/*
 * Turns text from message bodies into web addresses and decides when a body may name a local file
 * instead. Text beginning with "http" must pass absoluteHttp; other text goes through joinPath,
 * which takes scheme and host from the configured server. An empty QUrl is the answer for text
 * that gives no usable address.
 */
#include "core/network/body_address.h"

#include "core/config/app_config.h"
#include "core/utils/app_folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Joins a path to a base of the server's; only the path of the base changes, so no text can reach another host.
QUrl joinPath(const QString& base, const QString& path)
{
    // The relative URL carries a path only. In decoded mode a "?" or "#" in the text becomes part
    // of that path instead of starting a query or fragment.
    QUrl relative;
    relative.setPath(path, QUrl::DecodedMode);
    const QUrl joined = QUrl(base).resolved(relative);
    return joined.isValid() ? joined : QUrl();
}

bool isBelow(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The closing "/" keeps sibling folders apart: "/data/app2/x" is not below "/data/app".
    // Cleaning both sides first resolves "..", so "/data/app/../x" is compared as "/data/x".
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root);
}

} // namespace

QUrl BodyAddress::absoluteHttp(const QString& text)
{
    // Strict mode rejects malformed text where the default mode would try to repair it.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? url : QUrl();
}

QUrl BodyAddress::imageUrl(const QString& host, const QString& body)
{
    // A relative name such as "httpfile.png" also lands here and gives an empty address, as it has
    // no host.
    if (body.startsWith(QLatin1String("http")))
        return absoluteHttp(body);
    if (body.trimmed().isEmpty())
        return {};
    if (body.startsWith(QLatin1String("/images/")))
        return joinPath(AppConfig::rootUrl(host) + QLatin1Char('/'), body);
    // A relative path; a leading "/" stays below "/images/" too.
    QString path = body;
    // Resolving a path that starts with "/" would replace the whole path of the base, so
    // "//a/b.png" is cut to "a/b.png" first.
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return joinPath(AppConfig::imagesUrl(host) + QLatin1Char('/'), path);
}

QUrl BodyAddress::rootUrl(const QString& host, const QString& path)
{
    if (path.startsWith(QLatin1String("http")))
        return absoluteHttp(path);
    if (path.trimmed().isEmpty())
        return {};
    return joinPath(AppConfig::rootUrl(host) + QLatin1Char('/'),
                    path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

bool BodyAddress::isOwnLocalFile(const QString& path, bool ownMessage, const QStringList& ownFolders,
                                 const QSet<QString>& queuedPaths)
{
    if (!ownMessage || path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // Queued paths are compared as exact text; only the folder test cleans the path. The disk is
    // asked for the file last, once the path is known.
    bool known = queuedPaths.contains(path);
    for (const QString& folder : ownFolders) {
        if (known)
            break;
        known = isBelow(path, folder);
    }
    return known && QFileInfo(path).isFile();
}

QStringList BodyAddress::appFolders() { return {AppFolders::temporary(), AppFolders::applicationSupport()}; }
