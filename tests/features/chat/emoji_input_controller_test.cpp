/*
 * Checks the text and caret arithmetic of the chat input, where an emoji is a plain token inside
 * the string and a picture only on screen. Tests place a state with setValue, or with memberEdited
 * where the field's own edit and the repair after it are meant, then compare text and both
 * selection ends. Positions count UTF-16 units, and both tokens used here are 13 long.
 */
#include "features/chat/emoji_input_controller.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kKeai = QStringLiteral("[EXP/aa_keai]");
const QString kHaha = QStringLiteral("[EXP/ab_haha]");

// Equal ends are a caret, -1 and -1 no caret, and a start above the end a selection made
// backwards.
struct Value {
    QString text;
    int start;
    int end;
};

void expectValue(const EmojiInputController& c, const Value& v, const char* what)
{
    EXPECT_EQ(c.text(), v.text) << what;
    EXPECT_EQ(c.selectionStart(), v.start) << what;
    EXPECT_EQ(c.selectionEnd(), v.end) << what;
}

TEST(EmojiInputControllerTest, InsertGoesToTheCaretOverTheSelectionOrAtTheEndWithoutACaret)
{
    // An insert ends with a caret behind the token: after one letter that is 1 + 13 = 14, appended
    // to "ab" it is 2 + 13 = 15. Selections 1 to 3 and 3 to 1 both lose "bc".
    const struct {
        const char* name;
        Value before;
        Value after;
    } cases[] = {
        {"at the caret", {"ab", 1, 1}, {"a" + kKeai + "b", 14, 14}},
        {"no caret yet", {"ab", -1, -1}, {"ab" + kKeai, 15, 15}},
        {"over a selection", {"abcd", 1, 3}, {"a" + kKeai + "d", 14, 14}},
        {"backwards selection", {"abcd", 3, 1}, {"a" + kKeai + "d", 14, 14}},
    };
    for (const auto& c : cases) {
        EmojiInputController input;
        input.setValue(c.before.text, c.before.start, c.before.end);
        // Attached after setValue, so the one signal counted comes from the insert.
        QSignalSpy replaced(&input, &EmojiInputController::replaced);
        input.onEmojiInsert(kKeai);
        expectValue(input, c.after, c.name);
        EXPECT_EQ(replaced.size(), 1) << c.name;
    }
}

TEST(EmojiInputControllerTest, DeleteKeyTakesAWholeTokenOneCharacterOrTheSelection)
{
    // The emoji character is a surrogate pair, so the caret goes from 3 to 1. Inside a token,
    // caret 13 stands before the ], and only the i at index 12 goes.
    const struct {
        const char* name;
        Value before;
        Value after;
        bool changed;
    } cases[] = {
        {"whole token", {"x" + kKeai, 14, 14}, {"x", 1, 1}, true},
        {"letter", {"abc", 2, 2}, {"ac", 1, 1}, true},
        {"at the start", {"abc", 0, 0}, {"abc", 0, 0}, false},
        {"no caret", {"abc", -1, -1}, {"abc", -1, -1}, false},
        {"selection", {"abc", 0, 3}, {"", 0, 0}, true},
        {"bracket that closes no token", {"a]", 2, 2}, {"a", 1, 1}, true},
        {"emoji character", {QStringLiteral("a\U0001F600"), 3, 3}, {"a", 1, 1}, true},
        // One character of a token's name: what is left is a whole token of no known emoji, shown as text.
        {"inside a token", {"a" + kKeai + "b", 13, 13}, {"a[EXP/aa_kea]b", 12, 12}, true},
        {"second of two tokens", {kKeai + kHaha, 26, 26}, {kKeai, 13, 13}, true},
    };
    for (const auto& c : cases) {
        EmojiInputController input;
        input.setValue(c.before.text, c.before.start, c.before.end);
        EXPECT_EQ(input.onEmojiDelete(), c.changed) << c.name;
        expectValue(input, c.after, c.name);
    }
}

// The field's own backspace leaves a fragment; the repair after the edit removes it.
TEST(EmojiInputControllerTest, BackspaceRepairRemovesFragmentsAndKeepsWholeTokens)
{
    // The caret tells where a fragment ends: in "[EXP/aa_keaixyz" the letters run on, and caret 12
    // separates the broken token from "xyz". Text removed before the caret pulls it back, as in 16
    // - 12 = 4 for "[EXP/aa_keai abc". A bare "[EXP/" has no name yet and stays.
    const struct {
        const char* name;
        Value edited; // the field's value right after the member's edit
        Value after;
    } cases[] = {
        {"after ] with text behind", {"[EXP/aa_keaixyz", 12, 12}, {"xyz", 0, 0}},
        {"after ] at the end", {"hi[EXP/aa_keai", 14, 14}, {"hi", 2, 2}},
        {"on [", {"abEXP/aa_keai]cd", 2, 2}, {"abcd", 2, 2}},
        {"between tokens", {"[EXP/aa_keai" + kHaha, 12, 12}, {kHaha, 0, 0}},
        {"typing around tokens", {"x" + kKeai + "y" + kHaha + "z", 15, 15}, {"x" + kKeai + "y" + kHaha + "z", 15, 15}},
        {"unknown name stays text", {"[EXP/zz_none]", 13, 13}, {"[EXP/zz_none]", 13, 13}},
        {"head typed by hand", {"[EXP/", 5, 5}, {"[EXP/", 5, 5}},
        {"tail typed by hand", {"say EXP/aa_keai]", 16, 16}, {"say ", 4, 4}},
        {"fragment before the caret", {"[EXP/aa_keai abc", 16, 16}, {" abc", 4, 4}},
        {"no caret", {"ab[EXP/aa_k", -1, -1}, {"ab", 2, 2}},
    };
    for (const auto& c : cases) {
        EmojiInputController input;
        input.memberEdited(c.edited.text, c.edited.start, c.edited.end);
        expectValue(input, c.after, c.name);
    }
}

TEST(EmojiInputControllerTest, PicturesStandForKnownTokensOutsideTheComposingRange)
{
    EmojiInputController input;
    input.setValue("ab" + kKeai + "c[EXP/zz_none]" + kHaha, 0, 0);
    using P = EmojiInputController::Picture;
    // 2 is the length of "ab"; the second start is 2 + 13 + 1 + 13 = 29, as the unknown token
    // takes up room without giving a picture.
    EXPECT_EQ(input.pictures(),
              (QList<P>{{2, 13, "assets/expressions/aa_keai.png"}, {29, 13, "assets/expressions/ab_haha.png"}}));
    // An input method composing across the first token: it stays text until the composing ends.
    input.setComposing(5, 20);
    EXPECT_EQ(input.pictures(), (QList<P>{{29, 13, "assets/expressions/ab_haha.png"}}));
    input.setComposing(0, 0);
    EXPECT_EQ(input.pictures().size(), 2);
}

TEST(EmojiInputControllerTest, TypedLettersEmojiAndWordsKeepTheTokenWhole)
{
    EmojiInputController input;
    input.memberEdited("hi", 2, 2);
    input.onEmojiInsert(kKeai);
    input.memberEdited("hi" + kKeai + " you", 19, 19);
    EXPECT_EQ(input.text(), "hi" + kKeai + " you");
    ASSERT_EQ(input.pictures().size(), 1);
    EXPECT_EQ(input.pictures().first().start, 2);
}

TEST(EmojiInputControllerTest, ALargePasteOfTokensIsKeptWhole)
{
    // Each round adds 26 characters and the loop stops at 49,972, which is 1922 tokens. Letters
    // follow each ] directly, and the repair must not take them for part of a name.
    QString paste;
    while (paste.size() < 50'000 - 40)
        paste += kKeai + QStringLiteral("abcdefghijklm");
    EmojiInputController input;
    EXPECT_FALSE(input.memberEdited(paste, int(paste.size()), int(paste.size())));
    EXPECT_EQ(input.text(), paste);
    EXPECT_EQ(input.pictures().size(), paste.count(kKeai));
    EXPECT_GE(input.pictures().size(), 1900);
}

} // namespace
