/*
 * Checks that TextLineHeight gives the paragraphs of a QML TextEdit a proportional line height and
 * keeps it through new text, typing and undo. The result is measured in two ways: as the distance
 * between two lines on screen, and as the block format stored in the text document. The factor is
 * set before the target, and the tests change the text through the field's own properties and key
 * events, the way an application would.
 */
#include "core/widgets/text_line_height.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QRectF>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TextLineHeightTest : ::testing::Test {
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> field;
    // Declared last and so destroyed first, while the field it was attached to still exists.
    TextLineHeight height;

    void SetUp() override
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextEdit { width: 300; font.pixelSize: 15; wrapMode: TextEdit.Wrap }\n",
                          QUrl());
        field.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(field, nullptr) << component.errorString().toStdString();
    }
    QTextDocument* document() const
    {
        return field->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    }
    // The distance from the first line's top to the second's.
    qreal lineStep() const
    {
        const QString text = field->property("text").toString();
        QRectF first;
        QRectF second;
        QMetaObject::invokeMethod(field.get(), "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
        // For "one\ntwo" the second position is 3 + 1 = 4, the start of "two". Without a line feed
        // indexOf gives -1, both positions are 0 and the step is 0, which is why the test first
        // asserts a natural step above zero.
        QMetaObject::invokeMethod(field.get(), "positionToRectangle", Q_RETURN_ARG(QRectF, second),
                                  Q_ARG(int, int(text.indexOf(QLatin1Char('\n')) + 1)));
        return second.top() - first.top();
    }
    void key(int code, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(field.get(), &press);
    }
};

TEST_F(TextLineHeightTest, EveryParagraphTakesTheFactorAlsoAfterTheTextIsSetAgainOrTyped)
{
    field->setProperty("text", QStringLiteral("one\ntwo"));
    // Has to be measured before the target is set, since it is the unscaled step that the later
    // ones are compared with.
    const qreal natural = lineStep();
    ASSERT_GT(natural, 0);

    height.setFactor(1.6);
    height.setTarget(field.get());
    EXPECT_NEAR(lineStep(), natural * 1.6, 1.0);

    // A text set later replaces the document's paragraphs; typed lines follow the one they split.
    field->setProperty("text", QStringLiteral("three\nfour"));
    EXPECT_NEAR(lineStep(), natural * 1.6, 1.0);
    // Position 10 is the end of "three\nfour" (5 + 1 + 4), so Return opens a third paragraph and
    // the "f" goes into it.
    field->setProperty("cursorPosition", 10);
    key(Qt::Key_Return, QStringLiteral("\r"));
    key(Qt::Key_F, QStringLiteral("f"));
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight) << b.text().toStdString();
        // A proportional height is stored as a percentage, so the factor 1.6 reads as 160.
        EXPECT_EQ(b.blockFormat().lineHeight(), 160);
    }
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("three\nfour\nf"));
}

TEST_F(TextLineHeightTest, TheHeightIsNoStepOfTheUndoHistory)
{
    height.setFactor(1.6);
    height.setTarget(field.get());
    field->setProperty("text", QStringLiteral("one\ntwo"));
    // Changing a block format through a cursor is normally an undoable edit, so canUndo would be
    // true here if applying the height had left a step.
    EXPECT_FALSE(field->property("canUndo").toBool());

    field->setProperty("cursorPosition", 7);
    key(Qt::Key_X, QStringLiteral("x"));
    // One undo has to take back the typed "x" and nothing else; the last check shows that the line
    // height survives it.
    QMetaObject::invokeMethod(field.get(), "undo");
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(document()->lastBlock().blockFormat().lineHeight(), 160);
}

} // namespace
