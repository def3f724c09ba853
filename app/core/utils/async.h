#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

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

// The kind of a caught error, never its message (which may hold a member's data): the transport failure's kind
// word, the database result code, or the error's type.
QString errorKind(std::exception_ptr error);

// Runs a step without awaiting it. An error escaping it is never lost: it is reported with the tag.
void spawn(QCoro::Task<> task, const QString& tag);

// Awaits task, then stops the calling coroutine (by OwnerGone) when owner died meanwhile.
template <typename T>
QCoro::Task<T> guarded(QObject* owner, QCoro::Task<T> task)
{
    QPointer<QObject> alive(owner);
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        if (!alive)
            throw OwnerGone{};
    } else {
        T value = co_await std::move(task);
        if (!alive)
            throw OwnerGone{};
        co_return value;
    }
}

// Throws OwnerGone when owner is gone; for checks after awaits that are not tasks.
inline void ensureAlive(const QPointer<QObject>& owner)
{
    if (!owner)
        throw OwnerGone{};
}
