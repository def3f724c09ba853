/*
 * Puts a Qt message handler in place for the whole process while the object lives, stores each
 * message and hands it on to the handler that was there before. Messages can come from several
 * threads, so the list is used under a lock. The state is static, so only one capture may live at
 * a time: a second would take handle() as its own predecessor and call itself without end.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

// Collects the console lines written while it lives (and still prints them).
class ConsoleCapture {
public:
    ConsoleCapture() { s_previous = qInstallMessageHandler(&ConsoleCapture::handle); }
    ~ConsoleCapture()
    {
        // The old handler is back before the list is cleared, so the next capture starts empty.
        qInstallMessageHandler(s_previous);
        QMutexLocker locker(&lock());
        lines().clear();
    }

    QStringList all() const
    {
        QMutexLocker locker(&lock());
        return lines();
    }
    QStringList startingWith(const QString& prefix) const
    {
        // Escaping makes a prefix such as "[Test]" match literally instead of as a character
        // class.
        return all().filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            // The inner block releases the lock before the previous handler runs; a message
            // written from there would otherwise wait for this same lock forever.
            QMutexLocker locker(&lock());
            lines() << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static QMutex& lock()
    {
        static QMutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static inline QtMessageHandler s_previous = nullptr;
};
