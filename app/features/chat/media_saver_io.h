#pragma once

#include "features/chat/media_saver.h"

#include <functional>

// The desktop media saver: the user's downloads folder, or "downloads" in the temporary folder when the
// platform has none. File work runs off the UI thread.
class MediaSaverImpl final : public MediaSaver {
public:
    using FolderSource = std::function<QString()>;

    // Defaults: the platform's downloads folder and temporary folder.
    explicit MediaSaverImpl(FolderSource downloadsFolder = {}, FolderSource tempFolder = {});

    QCoro::Task<> saveImageBytes(QByteArray bytes, QString name) override;
    QCoro::Task<> saveVideoFile(QString path, QString name) override;

    // The folder files go to, created with its parents when missing.
    QString targetFolder() const;

private:
    FolderSource m_downloadsFolder;
    FolderSource m_tempFolder;
};
