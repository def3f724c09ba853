#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <optional>

// Makes one press of Enter insert exactly one line feed into a multi-line text field, also where the platform's
// text input delivers the press both as a key event and as typed text. Set `target` to the field (a TextEdit or
// TextArea): the guard takes the main keyboard's Enter key-downs; the keypad's Enter and key repeats go on to the
// field. Times come from the app's clock.
class NewlineGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)

public:
    // A second Enter within this time of the guard's own line feed is the same press.
    static constexpr qint64 kRepeatMs = 120;
    // A line feed just before the caret that the field typed within this time is this press's own.
    static constexpr qint64 kTypedMs = 150;

    explicit NewlineGuard(QObject* parent = nullptr);

    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);

    // The Enter press (also the field's action key): inserts one line feed in place of the selection unless the
    // press was already answered or the field is read-only; true when it inserted.
    Q_INVOKABLE bool insertNewlineOnce();

signals:
    void targetChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Q_SLOT void noteChange();

    QPointer<QQuickItem> m_target;
    std::optional<qint64> m_lastEnterMs;
    std::optional<qint64> m_lastChangeMs;
};
