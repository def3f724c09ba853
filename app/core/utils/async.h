#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

// Thrown at an await whose owner (page, controller) was destroyed meanwhile; `spawn` swallows it silently.
struct OwnerGone : std::exception {
    const char* what() const noexcept override { return "owner gone"; }
};

// Where escaped errors of not-awaited steps are reported. Defaults to the console; the log file hooks in here.
using EscapedErrorSink = std::function<void(const QString& tag, const QString& message)>;
void setEscapedErrorSink(EscapedErrorSink sink);
void reportEscapedError(const QString& tag, const QString& message);

// The text of a caught error: what() of a std::exception, "unknown error" for anything else.
QString errorText(std::exception_ptr error);

// Runs a step without awaiting it. An error escaping it is never lost: it is reported with the tag.
void spawn(QCoro::Task<> task, const QString& tag);

// Awaits task, then stops the calling coroutine (by OwnerGone) when owner died meanwhile or, given stillWanted, when
// it says the step is no longer wanted (called only while owner lives). Checked whether the task succeeded or
// failed: an error that arrives after the owner is gone must not reach a catch block that touches it.
template <typename T>
QCoro::Task<T> guarded(QObject* owner, QCoro::Task<T> task, std::function<bool()> stillWanted = {})
{
    QPointer<QObject> alive(owner);
    const auto ensureWanted = [&alive, &stillWanted] {
        if (!alive || (stillWanted && !stillWanted()))
            throw OwnerGone{};
    };
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        ensureWanted();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        try {
            T result = co_await std::move(task);
            value.emplace(std::move(result));
        } catch (...) {
            error = std::current_exception();
        }
        ensureWanted();
        if (error)
            std::rethrow_exception(error);
        co_return std::move(*value);
    }
}

// Throws OwnerGone when owner is gone; for checks after awaits that are not tasks.
inline void ensureAlive(const QPointer<QObject>& owner)
{
    if (!owner)
        throw OwnerGone{};
}
