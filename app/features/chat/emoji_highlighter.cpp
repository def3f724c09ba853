#include "features/chat/emoji_highlighter.h"

#include "features/chat/emoji_input_controller.h"
#include "features/chat/expression_util.h"

#include <QFontMetricsF>
#include <QTextDocument>

EmojiHighlighter::EmojiHighlighter(QObject* parent)
    : QSyntaxHighlighter(parent)
{
}

void EmojiHighlighter::setTextDocument(QQuickTextDocument* document)
{
    if (document == m_textDocument)
        return;
    m_textDocument = document;
    setDocument(document ? document->textDocument() : nullptr);
    emit textDocumentChanged();
}

void EmojiHighlighter::highlightBlock(const QString& text)
{
    // Tokens hold no line break, so each block is split on its own.
    const QFontMetricsF metrics(document()->defaultFont());
    qsizetype position = 0;
    for (const ExpressionSpan& span : buildExpressionSpans(text)) {
        if (span.isEmoji) {
            QTextCharFormat format;
            format.setForeground(Qt::transparent);
            // Letter spacing is added after every character: spread the difference to the picture's width.
            const qreal natural = metrics.horizontalAdvance(span.text);
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing((EmojiInputController::kPictureSize - natural) / span.text.size());
            setFormat(int(position), int(span.text.size()), format);
        }
        position += span.text.size();
    }
}
