/*
 * Tries a video's cached file first and falls back once to its address, which is requested by
 * passing an empty file name.
 */
#include "features/media/cached_video_open.h"

#include "core/utils/async.h"

#include <exception>

namespace {

// One open; its std::exception's text, null when it succeeded.
QCoro::Task<QString> attempt(const std::function<QCoro::Task<>(QString)>& open, QString file)
{
    QString failure;
    try {
        auto opening = open(std::move(file));
        co_await std::move(opening);
    } catch (const OwnerGone&) {
        // Rethrown ahead of the general handler, so a vanished owner ends the whole call instead
        // of counting as a failed open that starts a second one.
        throw;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    co_return failure;
}

} // namespace

QCoro::Task<QString> openCachedElseAddress(std::optional<QString> cached,
                                           std::function<QCoro::Task<>(QString file)> open,
                                           std::function<void(const QString& failure)> cachedFailed)
{
    auto first = attempt(open, cached.value_or(QString()));
    QString failure = co_await std::move(first);
    // Without a cached copy the first try already used the address, so its failure is final.
    if (failure.isNull() || !cached)
        co_return failure;
    if (cachedFailed)
        cachedFailed(failure);
    auto second = attempt(open, QString());
    failure = co_await std::move(second);
    co_return failure;
}
