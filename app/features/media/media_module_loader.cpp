/*
 * Maps the media library on a worker thread, resolves its entry function and calls that to obtain
 * the module. The first call to module() starts this job and keeps it, so concurrent and later
 * callers await the same job and share its result or its failure. The shared loader looks in the
 * folder of the binary that contains this code.
 */
#include "features/media/media_module_loader.h"

#include "core/debug_log/log_file.h"
#include "features/media/media_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <dlfcn.h>

namespace {

struct Opened {
    MediaModuleEntry entry = nullptr;
    QString error;
};

// On a worker: maps the library and everything it links. The library stays loaded for the run.
Opened open(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {nullptr, QStringLiteral("no file %1").arg(path)};
    // Destroying a QLibrary does not unload the library, so the returned entry pointer outlives
    // this local object.
    QLibrary library(path);
    if (!library.load())
        return {nullptr, library.errorString()};
    auto entry = reinterpret_cast<MediaModuleEntry>(library.resolve(kMediaModuleEntrySymbol));
    if (!entry) {
        library.unload();
        return {nullptr, QStringLiteral("no entry %1 in %2").arg(QLatin1String(kMediaModuleEntrySymbol), path)};
    }
    return {entry, {}};
}

QCoro::Task<MediaModule*> load(QString path)
{
    QElapsedTimer took;
    took.start();
    // Only the mapping happens on the worker; the entry function runs after the await, back on the
    // calling thread.
    const Opened opened = co_await QtConcurrent::run(open, path);
    MediaModule* module = opened.entry ? opened.entry() : nullptr;
    if (!module) {
        const QString reason = opened.error.isEmpty() ? QStringLiteral("the module gave no instance") : opened.error;
        const QString line = QStringLiteral("[Media] module unavailable: ") + reason;
        qWarning().noquote() << line;
        logToFile(line);
        throw MediaModuleUnavailable(line.toStdString());
    }
    qInfo().noquote() << QStringLiteral("[Media] module loaded in %1 ms").arg(took.elapsed());
    co_return module;
}

} // namespace

MediaModuleLoader::MediaModuleLoader(QString folder)
    : m_folder(std::move(folder))
{
}

MediaModuleLoader& MediaModuleLoader::shared()
{
    static MediaModuleLoader loader(appLibraryFolder());
    return loader;
}

QString MediaModuleLoader::appLibraryFolder()
{
    Dl_info info{};
    // Looks up the binary holding this very function, which may differ from the running
    // executable; the executable's folder is only the fallback.
    if (dladdr(reinterpret_cast<void*>(&MediaModuleLoader::appLibraryFolder), &info) == 0 || !info.dli_fname)
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

QString MediaModuleLoader::path() const { return QDir(m_folder).filePath(QString::fromLatin1(kFileName)); }

bool MediaModuleLoader::isLoaded() const { return m_module != nullptr; }

QCoro::Task<MediaModule*> MediaModuleLoader::module()
{
    // Nothing suspends between the check and the assignment, so a second caller on the same thread
    // finds the job already set.
    if (!m_load)
        m_load = SharedJob<MediaModule*>::start(load(path()));
    const std::shared_ptr<SharedJob<MediaModule*>> job = m_load;
    MediaModule* module = co_await job->wait();
    // Skipped when the wait throws, so isLoaded() stays false after a failed load.
    m_module = module;
    co_return module;
}
