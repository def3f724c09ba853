#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// The input field's value: its text, selection and composing range. Emoji stay tokens "[EXP/<name>]" in the
// text at their full length; the view draws a picture over each known one. The edits here are the ones that
// keep tokens whole: an emoji inserted at the caret, the panel's delete key, and the repair of fragments a
// character-wise deletion leaves behind.
class EmojiInputController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat page")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY changed)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY changed)
    Q_PROPERTY(QVariantList pictures READ pictureList NOTIFY changed)
    // The emoji panel's four pages of names.
    Q_PROPERTY(QVariantList expressionPages READ expressionPages CONSTANT)

public:
    static constexpr int kPictureSize = 30;

    // A known emoji's token in the text and its picture.
    struct Picture {
        int start = 0;
        int length = 0;
        QString asset;

        bool operator==(const Picture&) const = default;
    };

    explicit EmojiInputController(QObject* parent = nullptr);

    QString text() const { return m_text; }
    // -1 before the field ever had a caret.
    int selectionStart() const { return m_selectionStart; }
    int selectionEnd() const { return m_selectionEnd; }
    bool hasSelection() const { return m_selectionStart >= 0 && m_selectionEnd >= 0; }
    int composingStart() const { return m_composingStart; }
    int composingEnd() const { return m_composingEnd; }
    // The pictures of the text outside the composing range; a token the composing range cuts stays text.
    QList<Picture> pictures() const;
    QVariantList pictureList() const;
    static QVariantList expressionPages();

    // A value set from here: the view takes it over (replaced).
    void setValue(const QString& text, int selectionStart, int selectionEnd);
    void clear() { setValue({}, 0, 0); }
    // What the view reports: the caret moved, or an input method composes the range (start == end: none).
    Q_INVOKABLE void setSelection(int start, int end);
    Q_INVOKABLE void setComposing(int start, int end);
    // The member's own edit in the field: taken over, then repaired. True when the repair changed the text.
    bool memberEdited(const QString& text, int selectionStart, int selectionEnd);

    // The emoji panel's token at the caret, over the selection, or at the end before the field had a caret.
    void onEmojiInsert(const QString& token);
    // The emoji panel's delete key: the selection, a whole token before the caret, or one character.
    // False when nothing changed.
    bool onEmojiDelete();
    // Removes token fragments: an unclosed "[EXP/<name>" (the run holding the caret only up to the caret, so
    // the text typed after it stays), then a headless "EXP/<name>]". False when there were none.
    bool handleEmojiBackspace();

signals:
    // Text or selection changed.
    void changed();
    // The text was set from here; the view writes it into the field.
    void replaced();

private:
    QString m_text;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;
    int m_composingStart = -1;
    int m_composingEnd = -1;
};
