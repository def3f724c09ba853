#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// Addresses that message and story bodies name. A body is outside input: it may pick a path on the server, never
// another host or scheme. Every address these give is http or https, or empty when the body names none.
class BodyAddress {
public:
    // The pictures the image cache may fetch for a body: at most this many bytes.
    static constexpr qint64 kMaxPictureBytes = 20 * 1024 * 1024;

    // A picture or story photo: an absolute http(s) address stays; a path beginning with "/images/" joins the
    // server root once; any other text is a path below the server's "/images/".
    static QUrl imageUrl(const QString& host, const QString& body);
    // A video or lecture thumbnail: an absolute http(s) address stays; any other text is a path below the root.
    static QUrl rootUrl(const QString& host, const QString& path);
    // The address only when it parses as http or https with a host.
    static QUrl absoluteHttp(const QString& text);

    // Whether a body may be read from this machine: only for an own message, and only a path this installation
    // wrote (below one of `ownFolders`) or queued (in `queuedPaths`); every other body is a server path. The file
    // must exist.
    static bool isOwnLocalFile(const QString& path, bool ownMessage, const QStringList& ownFolders,
                               const QSet<QString>& queuedPaths);
    // The folders the app writes its own files in: the temporary and the data folder.
    static QStringList appFolders();

private:
    BodyAddress() = delete;
};
