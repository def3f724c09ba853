#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Emoji travel in message text as tokens "[EXP/<name>]" and are drawn from pictures shipped with the app.
class Expressions {
public:
    // The four pages of the emoji panel, in order; their union is the name set.
    static const QList<QStringList>& lists();
    static bool isName(const QString& name);
    static QString assetOf(const QString& name);
};

// A whole token.
const QRegularExpression& expressionPattern();
// The rest of a token whose opening bracket was deleted.
const QRegularExpression& brokenHeadExpressionPattern();
// A token head whose closing bracket was deleted (the name taken whole).
const QRegularExpression& unclosedExpressionPattern();

struct ExpressionSpan {
    bool isEmoji = false;
    QString text;  // the text piece, or the token of an emoji
    QString asset; // the picture of an emoji

    bool operator==(const ExpressionSpan&) const = default;
};

// Splits text into text pieces and emoji pictures; tokens of unknown names stay text. The view applies the text
// style and draws each picture in a 30 x 30 box, middle-aligned.
QList<ExpressionSpan> buildExpressionSpans(const QString& text);
