#pragma once

#include "core/utils/clock.h"

#include <QObject>
#include <QString>

#include <functional>

// A text shown for a while on the project clock, then cleared, as a snack bar's; a new one replaces it at once.
class TimedText {
public:
    // Shows text for ms; changed runs after each change. The wait ends with context.
    void show(const QString& text, qint64 ms, QObject* context, std::function<void()> changed);
    void cancel() { m_timer.cancel(); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    TimerHandle m_timer;
};
