/*
 * Filters the target's key events and turns a main-keyboard Enter into one line feed, however the
 * press arrives. Two clock readings tell a repeat from a new press: when the guard last inserted,
 * and when the field's text, selection or caret last changed. Both the event filter and a direct
 * call end in insertNewlineOnce, which checks these times before it edits the field.
 */
#include "core/widgets/newline_guard.h"

#include "core/utils/clock.h"

#include <QKeyEvent>

NewlineGuard::NewlineGuard(QObject* parent)
    : QObject(parent)
{
}

void NewlineGuard::setTarget(QQuickItem* target)
{
    if (m_target == target)
        return;
    if (m_target) {
        m_target->removeEventFilter(this);
        disconnect(m_target, nullptr, this, nullptr);
    }
    m_target = target;
    if (m_target) {
        m_target->installEventFilter(this);
        // Connected by name, because the target is held as a plain QQuickItem, which does not
        // declare these signals.
        for (const char* signal : {SIGNAL(textChanged()), SIGNAL(selectionStartChanged()),
                                   SIGNAL(selectionEndChanged()), SIGNAL(cursorPositionChanged())})
            connect(m_target, signal, this, SLOT(noteChange()));
    }
    emit targetChanged();
}

void NewlineGuard::noteChange() { m_lastChangeMs = Clock::instance().nowMs(); }

bool NewlineGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool mainEnter =
        key->key() == Qt::Key_Return || (key->key() == Qt::Key_Enter && !(key->modifiers() & Qt::KeypadModifier));
    if (!mainEnter || key->isAutoRepeat())
        return false;
    insertNewlineOnce();
    // The press is consumed even when nothing was inserted; passed on, the field would add its own
    // line feed.
    return true;
}

bool NewlineGuard::insertNewlineOnce()
{
    // A read-only field takes the press and changes nothing.
    if (!m_target || m_target->property("readOnly").toBool())
        return false;
    const qint64 now = Clock::instance().nowMs();
    if (m_lastEnterMs && now - *m_lastEnterMs < kRepeatMs)
        return false;

    const QString text = m_target->property("text").toString();
    const int start = m_target->property("selectionStart").toInt();
    const int end = m_target->property("selectionEnd").toInt();
    const bool validSelection = start >= 0 && end >= 0;
    if (validSelection && start > 0 && start <= text.size() && text.at(start - 1) == QLatin1Char('\n') &&
        m_lastChangeMs && now - *m_lastChangeMs < kTypedMs)
        return false;

    m_lastEnterMs = now;
    // With 3 to 7 selected, that range is removed, the line feed goes in at 3 and the caret ends
    // at 4. Without a valid selection it goes to the end of the text.
    const int at = validSelection ? std::min(start, end) : static_cast<int>(text.size());
    if (validSelection && start != end)
        QMetaObject::invokeMethod(m_target, "remove", Q_ARG(int, std::min(start, end)),
                                  Q_ARG(int, std::max(start, end)));
    QMetaObject::invokeMethod(m_target, "insert", Q_ARG(int, at), Q_ARG(QString, QStringLiteral("\n")));
    m_target->setProperty("cursorPosition", at + 1);
    return true;
}
