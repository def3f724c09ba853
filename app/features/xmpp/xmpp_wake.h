#pragma once

#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QString>

#include <coroutine>
#include <memory>

// Why a wait of the XMPP client ended.
struct XmppWakeReason {
    enum class Kind { Ready, TimedOut, Failed };
    Kind kind = Kind::Ready;
    QString error;
};

// A one-shot completion that one coroutine awaits. The first completion wins; the waiting coroutine is resumed
// from the event loop, never from inside the code that completes it.
class XmppWake {
public:
    void complete(XmppWakeReason reason) const
    {
        if (m_state->reason)
            return;
        m_state->reason = std::move(reason);
        if (auto handle = std::exchange(m_state->waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void ready() const { complete({XmppWakeReason::Kind::Ready, {}}); }
    void fail(const QString& error) const { complete({XmppWakeReason::Kind::Failed, error}); }
    bool isDone() const { return m_state->reason.has_value(); }

    // Completes with TimedOut after ms on the project clock, unless something else came first.
    TimerHandle limit(qint64 ms) const
    {
        XmppWake self = *this;
        return Clock::instance().singleShot(ms, nullptr, [self] {
            self.complete({XmppWakeReason::Kind::TimedOut, {}});
        });
    }

    auto wait() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->reason.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
            XmppWakeReason await_resume() const { return *state->reason; }
        };
        return Awaiter{m_state};
    }

private:
    struct State {
        std::optional<XmppWakeReason> reason;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
