#pragma once

#include "core/utils/shared_job.h"

#include <QString>

#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class MediaModule;

// The media module could not be loaded: the feature that asked fails with this, the app runs on.
struct MediaModuleUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Loads the media module from a folder the first time a feature asks for it. Loading maps libmpv and the codec
// libraries, so it runs on a worker; callers meanwhile share the one load. The outcome is kept for the run: a
// module that could not be loaded is logged once and every later call fails the same way.
// A loader lives for the run (the shared one) or longer than every call it serves (tests).
class MediaModuleLoader {
public:
    static constexpr const char* kFileName = "libmedia.so";

    explicit MediaModuleLoader(QString folder);

    // The loader of the module beside the app library (the folder libapp.so was loaded from, whoever loaded it).
    static MediaModuleLoader& shared();
    static QString appLibraryFolder();

    QString path() const;
    bool isLoaded() const;
    // The module; throws MediaModuleUnavailable with the reason when it cannot be loaded.
    QCoro::Task<MediaModule*> module();

private:
    QString m_folder;
    std::shared_ptr<SharedJob<MediaModule*>> m_load;
    MediaModule* m_module = nullptr;
};
