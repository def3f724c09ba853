/*
 * Does the disk work of a cache folder through std::filesystem calls that report by error code
 * instead of throwing. A download writes to a name from uniquePartialFile, replace then moves it
 * onto the name from keyOf, and a trim may follow. Sizes and trimming look at regular files
 * directly in the folder, unfinished ".part" files included, and do not descend into subfolders.
 */
#include "core/network/cache_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Goes through UTF-16 so that names outside the local 8-bit code page survive on Windows.
fs::path toPath(const QString& path) { return fs::path(path.toStdU16String()); }

} // namespace

QString CacheFolder::keyOf(const QString& url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool CacheFolder::ensure(const QString& dir) { return QDir().mkpath(dir); }

QString CacheFolder::presentFile(const QString& path)
{
    std::error_code ec;
    const auto size = fs::file_size(toPath(path), ec);
    // The error is tested first because file_size gives the largest possible number, not 0, when
    // it fails.
    return !ec && size > 0 ? path : QString();
}

qint64 CacheFolder::sizeOf(const QString& dir)
{
    std::error_code ec;
    qint64 total = 0;
    // A folder that cannot be opened sets ec and ends the loop at once. Any later error also stops
    // it, and the partial sum is dropped for 0.
    for (fs::directory_iterator it(toPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        const bool isFile = it->is_regular_file(ec);
        if (ec)
            break;
        if (!isFile)
            continue;
        const auto size = it->file_size(ec);
        if (ec)
            break;
        total += static_cast<qint64>(size);
    }
    return ec ? 0 : total;
}

// Stopping well below the bound keeps the next few downloads from trimming again. With the
// defaults, eleven files of 100,000,000 bytes add up to 1,100,000,000, above the bound; the three
// oldest go, as 900,000,000 is still above the target and 800,000,000 is not.
void CacheFolder::trim(const QString& dir, qint64 boundBytes, qint64 targetBytes)
{
    struct Entry {
        fs::path path;
        fs::file_time_type modified;
    };
    std::vector<Entry> files;
    qint64 total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(toPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        // A file that vanished meanwhile (another trim, a finished download) is simply not counted.
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        const auto size = it->file_size(fileError);
        if (fileError)
            continue;
        total += static_cast<qint64>(size);
        files.push_back({it->path(), {}});
    }
    if (ec || total <= boundBytes)
        return;
    // Ages are read only when something has to go: nearly every trim ends above.
    for (Entry& file : files) {
        std::error_code fileError;
        file.modified = fs::last_write_time(file.path, fileError);
        if (fileError)
            file.modified = fs::file_time_type::min();
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const Entry& a, const Entry& b) { return a.modified < b.modified; });
    for (const Entry& file : files) {
        if (total <= targetBytes)
            break;
        std::error_code fileError;
        // Measured again because the file may have vanished since the listing; then there is
        // nothing to delete and the total stays.
        const auto size = fs::file_size(file.path, fileError);
        if (fileError)
            continue;
        total -= static_cast<qint64>(size);
        fs::remove(file.path, fileError);
    }
}

QFuture<void> CacheFolder::startTrim(const QString& dir)
{
    // The lambda holds its own copy of dir, since the caller's text may be gone when the worker
    // starts. Dropping the returned future does not stop or await the trim.
    return QtConcurrent::run([dir] { trim(dir); });
}

bool CacheFolder::remove(const QString& dir)
{
    std::error_code ec;
    fs::remove_all(toPath(dir), ec);
    return !ec;
}

bool CacheFolder::replace(const QString& from, const QString& to)
{
    std::error_code ec;
    // Both paths must be on the same file system, as a rename cannot move data between two.
    fs::rename(toPath(from), toPath(to), ec);
    return !ec;
}

QString CacheFolder::uniquePartialFile(const QString& dir, const QString& base)
{
    // The 64 random bits take at most 13 digits in base 36. Users of the cache recognise a partial
    // file by the ".part" ending.
    const quint64 salt = QRandomGenerator::global()->generate64();
    return dir + QLatin1Char('/') + base + QLatin1Char('.') + QString::number(salt, 36) + QStringLiteral(".part");
}
