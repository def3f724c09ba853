#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// Waits for the first outcome of a libmpv player: a player event reports it with finish(), or the deadline of
// wait() does. Later reports are ignored.
class PlayerWait : public QObject {
    Q_OBJECT

public:
    struct Outcome {
        qint64 value = 0;
        QString error; // empty: no failure
    };

    void finish(Outcome outcome);
    bool isDone() const { return m_done; }

    // The first outcome; `onDeadline` when none came within ms (on the project clock).
    QCoro::Task<Outcome> wait(qint64 ms, Outcome onDeadline);

signals:
    void done();

private:
    bool m_done = false;
    Outcome m_outcome;
};
