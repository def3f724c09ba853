/*
 * Writes a proportional line height into the paragraph formats of the target's text document. A
 * new target or factor covers the whole document; after that, contentsChange passes on just the
 * edited range. Formatting is itself a change of the document, so m_applying turns away the nested
 * call that would otherwise come back into apply.
 */
#include "core/widgets/text_line_height.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

TextLineHeight::TextLineHeight(QObject* parent)
    : QObject(parent)
{
}

void TextLineHeight::setTarget(QQuickItem* target)
{
    if (m_target == target)
        return;
    // The former field keeps its document, so without this its edits would still reach apply.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_target = target;
    auto* quickDocument = target ? target->property("textDocument").value<QQuickTextDocument*>() : nullptr;
    m_document = quickDocument ? quickDocument->textDocument() : nullptr;
    if (m_document) {
        connect(m_document, &QTextDocument::contentsChange, this,
                [this](int from, int, int added) { apply(from, added); });
        apply(0, m_document->characterCount());
    }
    emit targetChanged();
}

void TextLineHeight::setFactor(qreal factor)
{
    if (qFuzzyCompare(m_factor, factor))
        return;
    m_factor = factor;
    if (m_document)
        apply(0, m_document->characterCount());
    emit factorChanged();
}

void TextLineHeight::apply(int from, int length)
{
    if (!m_document || m_applying)
        return;
    // Rounded because the product can be slightly off: 1.15 * 100 gives a little under 115, and
    // lacking compares exactly.
    const qreal percent = std::round(m_factor * 100);
    const auto lacking = [percent](const QTextBlock& block) {
        const QTextBlockFormat format = block.blockFormat();
        return format.lineHeightType() != QTextBlockFormat::ProportionalHeight || format.lineHeight() != percent;
    };
    QTextBlock first = m_document->findBlock(from);
    // A position past the end gives an invalid block. No block in the loops equals it, so they run
    // to the last paragraph.
    const QTextBlock last = m_document->findBlock(from + length);
    bool any = false;
    // This pass only looks, so a range that already has the height opens no edit block and leaves
    // the undo history alone.
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        any = any || lacking(b);
        if (b == last)
            break;
    }
    if (!any)
        return;
    m_applying = true;
    // Right after the text was set the history is empty and stays so; otherwise the format joins the edit that
    // made the paragraph, so one undo takes both back.
    const bool fresh = m_document->availableUndoSteps() == 0;
    const bool undoable = m_document->isUndoRedoEnabled();
    if (fresh)
        m_document->setUndoRedoEnabled(false);
    QTextCursor cursor(m_document);
    if (!fresh)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (lacking(b)) {
            // Starts from the paragraph's present format, so its other settings, such as
            // alignment, survive.
            QTextBlockFormat format = b.blockFormat();
            format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
            cursor.setPosition(b.position());
            cursor.setBlockFormat(format);
        }
        if (b == last)
            break;
    }
    cursor.endEditBlock();
    if (fresh)
        m_document->setUndoRedoEnabled(undoable);
    m_applying = false;
}
