/*
 * Holds an input field's text, selection and composing range as one value, and edits it so that
 * emoji tokens enter and leave the text whole. The edits made here work on a copy of the text and
 * end in setValue, which stores the result and emits changed, then replaced. What the view reports
 * through setSelection and setComposing emits changed alone. memberEdited stores the typed text
 * first and then runs the fragment repair, which reaches setValue only if it removed something.
 * Pictures are worked out from the current text on each call, so no cache has to be kept in step.
 */
#include "features/chat/emoji_input_controller.h"

#include "features/chat/expression_util.h"

#include <QVariantMap>

namespace {

constexpr auto kTokenHead = "[EXP/";

// Half-open: end is the offset just past the last character.
struct Range {
    qsizetype start = 0;
    qsizetype end = 0;
};

// Removes the ranges (ascending, disjoint) from the text, last first; the caret keeps its place in what stays,
// and one inside a removed range goes to where that range began.
void removeRanges(QString& text, const QList<Range>& ranges, qsizetype& caret)
{
    // Going from the last range to the first keeps the offsets of the earlier ones valid. With
    // ranges 2-4 and 6-9, a caret at 10 moves to 7 and then to 5; a caret at 7 drops to 6 and then
    // to 4.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        text.remove(it->start, it->end - it->start);
        if (caret >= it->end)
            caret -= it->end - it->start;
        else if (caret > it->start)
            caret = it->start;
    }
}

bool isWholeToken(const QString& text)
{
    // The pattern is not anchored, so a match alone would also accept a token with other text
    // around it.
    const QRegularExpressionMatch match = expressionPattern().match(text);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == text.size();
}

// The pictures of one piece of text that starts at offset in the whole.
void appendPictures(QList<EmojiInputController::Picture>& out, const QString& piece, qsizetype offset)
{
    qsizetype position = offset;
    for (const ExpressionSpan& span : buildExpressionSpans(piece)) {
        if (span.isEmoji)
            out.append({int(position), int(span.text.size()), span.asset});
        // The spans cover the piece without gaps, so adding up their lengths gives each one's
        // offset in the whole text.
        position += span.text.size();
    }
}

} // namespace

EmojiInputController::EmojiInputController(QObject* parent)
    : QObject(parent)
{
}

QList<EmojiInputController::Picture> EmojiInputController::pictures() const
{
    QList<Picture> out;
    // setComposing does not check its range against the text, so one that reaches past the end is
    // ignored here and the whole text is split.
    const bool composing =
        m_composingStart >= 0 && m_composingEnd > m_composingStart && m_composingEnd <= m_text.size();
    if (!composing) {
        appendPictures(out, m_text, 0);
        return out;
    }
    // The two sides are split separately, so neither half of a cut token matches. The second call
    // passes the composing end as offset to keep the starts relative to the whole text.
    appendPictures(out, m_text.left(m_composingStart), 0);
    appendPictures(out, m_text.mid(m_composingEnd), m_composingEnd);
    return out;
}

QVariantList EmojiInputController::pictureList() const
{
    QVariantList out;
    for (const Picture& p : pictures()) {
        out.append(QVariantMap{{QStringLiteral("start"), p.start},
                               {QStringLiteral("length"), p.length},
                               {QStringLiteral("source"), QStringLiteral("qrc:/qt/qml/Marlowfen/") + p.asset}});
    }
    return out;
}

QVariantList EmojiInputController::expressionPages()
{
    QVariantList pages;
    for (const QStringList& names : Expressions::lists())
        pages.append(QVariant(names));
    return pages;
}

void EmojiInputController::setValue(const QString& text, int selectionStart, int selectionEnd)
{
    m_text = text;
    // Offsets past the end go to the end, and -1 survives as "no caret".
    m_selectionStart = qBound(-1, selectionStart, int(text.size()));
    m_selectionEnd = qBound(-1, selectionEnd, int(text.size()));
    // The old composing offsets mean nothing in the new text.
    m_composingStart = m_composingEnd = -1;
    emit changed();
    emit replaced();
}

void EmojiInputController::setSelection(int start, int end)
{
    const int s = qBound(-1, start, int(m_text.size()));
    const int e = qBound(-1, end, int(m_text.size()));
    // Compared after clamping, so a report that changes nothing stays silent, even one past the
    // end.
    if (s == m_selectionStart && e == m_selectionEnd)
        return;
    m_selectionStart = s;
    m_selectionEnd = e;
    emit changed();
}

void EmojiInputController::setComposing(int start, int end)
{
    // Every empty range becomes -1/-1, so two different ways of saying "none" compare equal.
    const bool none = start < 0 || end <= start;
    const int s = none ? -1 : start;
    const int e = none ? -1 : end;
    if (s == m_composingStart && e == m_composingEnd)
        return;
    m_composingStart = s;
    m_composingEnd = e;
    emit changed();
}

bool EmojiInputController::memberEdited(const QString& text, int selectionStart, int selectionEnd)
{
    m_text = text;
    m_selectionStart = qBound(-1, selectionStart, int(text.size()));
    m_selectionEnd = qBound(-1, selectionEnd, int(text.size()));
    if (m_composingEnd > m_text.size())
        m_composingStart = m_composingEnd = -1;
    // A successful repair has already emitted changed through setValue, so it is emitted below
    // only when nothing was repaired.
    const bool repaired = handleEmojiBackspace();
    if (!repaired)
        emit changed();
    return repaired;
}

void EmojiInputController::onEmojiInsert(const QString& token)
{
    // A selection may run backwards, with its start behind its end.
    qsizetype start = qMin(m_selectionStart, m_selectionEnd);
    qsizetype end = qMax(m_selectionStart, m_selectionEnd);
    if (m_selectionStart < 0 || m_selectionEnd < 0)
        start = end = m_text.size();
    QString text = m_text;
    text.replace(start, end - start, token);
    // With "ab", the caret at 1 and the 13 characters of "[EXP/ck_doge]", the caret lands at 14,
    // just behind the token.
    const int caret = int(start + token.size());
    setValue(text, caret, caret);
}

bool EmojiInputController::onEmojiDelete()
{
    if (!hasSelection())
        return false;
    QString text = m_text;
    const qsizetype start = qMin(m_selectionStart, m_selectionEnd);
    const qsizetype end = qMax(m_selectionStart, m_selectionEnd);
    if (start != end) {
        text.remove(start, end - start);
        setValue(text, int(start), int(start));
        handleEmojiBackspace(); // the selection may have cut a token
        return true;
    }
    const qsizetype p = start;
    if (p == 0)
        return false;
    if (p >= 4 && text.at(p - 1) == QLatin1Char(']')) {
        // Finds the nearest head before the bracket. In "hi[EXP/ck_doge]" with the caret at 15 the
        // head is at 2, so 13 characters go and the caret ends at 2. Only the token's shape is
        // checked, so one with an unknown name is deleted whole too.
        const qsizetype head = text.lastIndexOf(QLatin1String(kTokenHead), p - 2);
        if (head >= 0 && isWholeToken(text.mid(head, p - head))) {
            text.remove(head, p - head);
            setValue(text, int(head), int(head));
            return true;
        }
    }
    // One character, both halves of a surrogate pair together.
    const qsizetype width = (p >= 2 && text.at(p - 1).isLowSurrogate() && text.at(p - 2).isHighSurrogate()) ? 2 : 1;
    text.remove(p - width, width);
    setValue(text, int(p - width), int(p - width));
    // The character may have belonged to a token: deleting the "[" of "[EXP/ck_doge]" leaves
    // "EXP/ck_doge]", which this removes.
    handleEmojiBackspace();
    return true;
}

bool EmojiInputController::handleEmojiBackspace()
{
    QString text = m_text;
    qsizetype caret = m_selectionStart >= 0 ? m_selectionStart : text.size();
    bool removed = false;

    QList<Range> unclosed;
    // If the "]" of "[EXP/ck_doge]ab" was deleted, the match covers all 14 characters of
    // "[EXP/ck_dogeab" with the caret at 12. Cutting the range at 12 leaves "ab" and puts the
    // caret at 0.
    for (auto it = unclosedExpressionPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        Range r{m.capturedStart(), m.capturedEnd()};
        // The run the deletion happened in goes only up to the caret: what was typed after it stays.
        if (caret > r.start && caret < r.end)
            r.end = caret;
        unclosed.append(r);
    }
    if (!unclosed.isEmpty()) {
        removeRanges(text, unclosed, caret);
        removed = true;
    }

    // Searched in the text left by the first pass, because its removals shift the offsets.
    QList<Range> headless;
    for (auto it = brokenHeadExpressionPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        headless.append({m.capturedStart(), m.capturedEnd()});
    }
    if (!headless.isEmpty()) {
        removeRanges(text, headless, caret);
        removed = true;
    }

    if (!removed)
        return false;
    caret = qBound(qsizetype(0), caret, text.size());
    // Collapses the selection to the moved caret. setValue does not call the repair again, so
    // there is no recursion.
    setValue(text, int(caret), int(caret));
    return true;
}
