#pragma once

#include <QQuickAsyncImageProvider>

// Serves "image://diskcache/<serial>/<encoded url>" from the disk image cache: a present entry is read and
// decoded off the UI thread; a missing one is downloaded on the UI thread first. An entry that does not decode
// is deleted, so the next request fetches it again.
class DiskImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The id part that carries a URL, and back.
    static QString encodeId(const QString& url);
    static QString decodeId(const QString& id);
};
