/*
 * Sends key events straight to a bare QML TextEdit that has a NewlineGuard as its target, then
 * counts the line feeds that end up in the text. Time comes from a fake clock that the tests move
 * by hand, so the gap between two presses is exact and nothing really waits. Each test sets text
 * and selection first, then advances the clock by a second so that nothing earlier counts as
 * recent, and only then presses a key.
 */
#include "core/widgets/newline_guard.h"

#include "support/fake_clock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct NewlineGuardTest : ::testing::Test {
    FakeClock clock;
    QQmlEngine engine;
    // Members are destroyed in reverse order: the guard goes first, while its target still exists,
    // then the field, then the engine that created it.
    std::unique_ptr<QQuickItem> field;
    NewlineGuard guard;

    void SetUp() override
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextEdit {}\n", QUrl());
        field.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(field, nullptr) << component.errorString().toStdString();
        guard.setTarget(field.get());
    }

    void setText(const QString& text, int selectionStart, int selectionEnd)
    {
        field->setProperty("text", text);
        QMetaObject::invokeMethod(field.get(), "select", Q_ARG(int, selectionStart), Q_ARG(int, selectionEnd));
    }
    // Sends a key press the way the window delivers it; true when something took it.
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QString(),
                        autoRepeat);
        // sendEvent returns only after the event was handled, so the flag and the text can be read
        // at once. A new QKeyEvent starts out accepted, so false means that a handler ignored it.
        QCoreApplication::sendEvent(field.get(), &event);
        return event.isAccepted();
    }
    QString text() const { return field->property("text").toString(); }
    int caret() const { return field->property("cursorPosition").toInt(); }
};

TEST_F(NewlineGuardTest, PressesCloserThanTheGuardsTimesCountOnce)
{
    struct Case {
        qint64 apartMs;
        int lineFeeds;
    };
    // The limit lies above 130 ms and no higher than 200 ms: at 130 the second press adds nothing
    // and the caret stops at 3, at 200 it adds a second line feed and the caret is at 4.
    for (const Case c : {Case{100, 1}, Case{130, 1}, Case{200, 2}}) {
        setText(QStringLiteral("ab"), 2, 2);
        clock.advance(1000);
        press(Qt::Key_Return);
        clock.advance(c.apartMs);
        press(Qt::Key_Return);
        EXPECT_EQ(text().count(QLatin1Char('\n')), c.lineFeeds) << c.apartMs << " ms apart";
        EXPECT_EQ(caret(), 2 + c.lineFeeds);
    }
}

TEST_F(NewlineGuardTest, ALineFeedTheInputJustTypedIsThePressItself)
{
    setText(QStringLiteral("ab"), 2, 2);
    clock.advance(1000);
    // The platform's text input types the press first...
    QMetaObject::invokeMethod(field.get(), "insert", Q_ARG(int, 2), Q_ARG(QString, QStringLiteral("\n")));
    clock.advance(40);
    // ...then delivers it as a key.
    press(Qt::Key_Return);
    EXPECT_EQ(text(), "ab\n");

    // Typed long ago, the line feed before the caret is no reason to skip.
    clock.advance(500);
    press(Qt::Key_Return);
    EXPECT_EQ(text(), "ab\n\n");
}

TEST_F(NewlineGuardTest, ASelectedWordIsReplacedByOneLineFeed)
{
    // Positions 4 to 7 cover "two" without the spaces around it, so both spaces stay and the caret
    // lands at 5, just behind the line feed.
    setText(QStringLiteral("one two three"), 4, 7);
    clock.advance(1000);
    press(Qt::Key_Return);
    EXPECT_EQ(text(), "one \n three");
    EXPECT_EQ(caret(), 5);
}

TEST_F(NewlineGuardTest, KeypadEnterAndKeyRepeatsGoOnToTheField)
{
    setText(QStringLiteral("ab"), 2, 2);
    clock.advance(1000);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    // The field handles them itself (one line feed each here).
    EXPECT_EQ(text(), "ab\n");
    // The clock has not moved since the Enter press, so a line feed here also shows that a repeat
    // is not held to the time limit between presses.
    press(Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(text(), "ab\n\n");
}

TEST_F(NewlineGuardTest, AReadOnlyFieldTakesEnterAndKeepsItsText)
{
    setText(QStringLiteral("done"), 4, 4);
    field->setProperty("readOnly", true);
    clock.advance(1000);
    // The press is taken although nothing is typed, and the direct call below reports the same
    // case by returning false.
    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_FALSE(guard.insertNewlineOnce());
    EXPECT_EQ(text(), "done");
}

} // namespace
