/*
 * Pins down how the ebook records are read from JSON with fromJson() and written with toJson(),
 * and that a round trip gives an equal record. Numbers are converted or fall back to a default,
 * whereas a text field of the wrong type throws FieldTypeError. The order of the written keys is
 * checked too, which needs the ordered JSON type. The last tests cover derived values: shortened
 * titles, positions in a chapter and the layout key.
 */
#include "features/abo/models/record_fields.h"
#include "features/ebook/models/book.h"
#include "features/ebook/models/bookmark.h"
#include "features/ebook/models/chapter.h"
#include "features/ebook/models/ebook_page_data.h"
#include "features/ebook/models/highlight_note.h"
#include "features/ebook/models/layout_config.h"
#include "features/ebook/models/toc_entry.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

// The keys come in the order they were inserted because json is ordered_json here. The library's
// default type sorts them, and the order checks would then prove nothing.
std::vector<std::string> keysOf(const json& map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(EbookRecordsTest, NumbersAreReadLenientlyAndTextsStrictly)
{
    // Covers the conversions at once: the text "12" becomes 12, true becomes 1, and null in a text
    // field becomes an empty text instead of an error.
    const Book book = Book::fromJson(
        json::parse(R"({"id":"12","title":"T","rating":"4.5","parsed":true,"coverPath":null,"publishDate":"2020"})"));
    EXPECT_EQ(book.id, 12);
    EXPECT_EQ(book.title, "T");
    EXPECT_DOUBLE_EQ(book.rating, 4.5);
    EXPECT_EQ(book.parsed, 1);
    EXPECT_EQ(book.coverPath, "");
    // A fraction is cut, not rounded, so 3.9 gives 3. The list given as rating does not throw,
    // unlike a list in a text field.
    EXPECT_EQ(Book::fromJson(json::parse(R"({"id":3.9,"rating":[1]})")).id, 3);
    // A number that cannot be read leaves the default, and so does a value that is no map at all.
    EXPECT_EQ(Book::fromJson(json::parse(R"({"id":"x"})")), Book());
    EXPECT_EQ(Book::fromJson(json(5)), Book());

    // A number, a list or a map where a text belongs fails the whole answer.
    for (const char* bad : {R"({"title":5})", R"({"author":["a"]})", R"({"contentType":{}})", R"({"fileName":true})"})
        EXPECT_THROW(Book::fromJson(json::parse(bad)), abo_fields::FieldTypeError) << bad;
    // The id of a contents entry is a text, so 7 is an error here although a book's id may be a
    // number.
    EXPECT_THROW(TocEntry::fromJson(json::parse(R"({"id":7})")), abo_fields::FieldTypeError);
    EXPECT_THROW(Block::fromJson(json::parse(R"({"anchorId":1})")), abo_fields::FieldTypeError);
    EXPECT_THROW(Chapter::fromJson(json::parse(R"({"title":1,"blocks":[]})")), abo_fields::FieldTypeError);
    EXPECT_THROW(Bookmark::fromJson(json::parse(R"({"note":2})")), abo_fields::FieldTypeError);
    EXPECT_THROW(HighlightNote::fromJson(json::parse(R"({"color":0})")), abo_fields::FieldTypeError);
}

TEST(EbookRecordsTest, RecordsWriteTheirKeysInOrderAndReadThemBack)
{
    Book book;
    book.id = 7;
    book.title = "书";
    book.rating = 3.5;
    EXPECT_EQ(keysOf(book.toJson()),
              (std::vector<std::string>{"id", "title", "author", "coverPath", "fileName", "description", "category",
                                        "publishDate", "rating", "filePath", "parsed", "contentType"}));
    EXPECT_EQ(Book::fromJson(book.toJson()), book);

    const TocEntry entry{"a1", "One", 2};
    EXPECT_EQ(keysOf(entry.toJson()), (std::vector<std::string>{"id", "title", "level"}));
    EXPECT_EQ(TocEntry::fromJson(entry.toJson()), entry);

    Block block;
    block.type = "heading";
    block.text = "H";
    block.level = 2;
    block.anchorId = "h1";
    EXPECT_EQ(keysOf(block.toJson()),
              (std::vector<std::string>{"type", "text", "level", "listIndex", "imageUrl", "imageCaption", "anchorId"}));
    EXPECT_EQ(Block::fromJson(block.toJson()), block);
    // null gives this field its default "text", not an empty text as with a book's cover path.
    EXPECT_EQ(Block::fromJson(json::parse(R"({"type":null})")).type, "text");

    HighlightNote note{"hn_1", 7, "a", "t", "n", "yellow", 5};
    EXPECT_EQ(keysOf(note.toJson()),
              (std::vector<std::string>{"id", "bookId", "anchorId", "title", "note", "color", "time"}));
    EXPECT_EQ(HighlightNote::fromJson(note.toJson()), note);
    EXPECT_TRUE(note.hasHighlight());
    // Only the colour decides whether there is a highlight: the note "n" is still set when the
    // answer turns false.
    note.color.clear();
    EXPECT_FALSE(note.hasHighlight());
}

TEST(EbookRecordsTest, ChapterBlocksOfOtherShapes)
{
    // The 5 and the "s" are no maps. They become default blocks instead of being skipped, so the
    // later blocks keep their index and the poem stays at 3.
    const Chapter chapter = Chapter::fromJson(json::parse(
        R"({"bookId":1,"chapterIndex":"2","title":"x","level":0,"isLast":true,"blocks":[{"text":"a"},5,"s",{"type":"poem","text":"b"}]})"));
    EXPECT_EQ(chapter.chapterIndex, 2);
    ASSERT_EQ(chapter.blocks.size(), 4);
    EXPECT_EQ(chapter.blocks[1], Block());
    EXPECT_EQ(chapter.blocks[3].type, "poem"); // carried; drawn as a paragraph
    EXPECT_FALSE(chapter.blocks[3].isHeading());
    // A wrong type for the list itself gives no blocks and does not throw.
    EXPECT_TRUE(Chapter::fromJson(json::parse(R"({"blocks":{"a":1}})")).blocks.isEmpty());
    EXPECT_TRUE(Chapter::fromJson(json::parse(R"({})")).blocks.isEmpty());
}

TEST(EbookRecordsTest, BookmarkPositionsInBothForms)
{
    // The flat form knows only the block index; the chapter, the offset and the percentage stay 0.
    const Bookmark flat =
        Bookmark::fromJson(json::parse(R"({"id":"bm_1","bookId":"4","blockIndex":5,"anchorId":"a"})"));
    EXPECT_EQ(flat.position, (ReaderPosition{0, 5, 0, 0.0}));
    // When both forms are present the nested one wins: block 3, not 9. Its numbers may also be
    // texts.
    const Bookmark nested = Bookmark::fromJson(json::parse(
        R"({"blockIndex":9,"position":{"chapterIndex":1,"blockIndex":"3","charOffset":0,"percent":"0.25"}})"));
    EXPECT_EQ(nested.position, (ReaderPosition{1, 3, 0, 0.25}));
    // A "position" that is no object falls back to the flat keys.
    EXPECT_EQ(Bookmark::fromJson(json::parse(R"({"blockIndex":9,"position":"x"})")).position.blockIndex, 9);

    Bookmark mark{"bm_9", 4, {0, 3, 0, 0.5}, "a", "T", "", 9};
    EXPECT_EQ(keysOf(mark.toJson()),
              (std::vector<std::string>{"id", "bookId", "position", "anchorId", "title", "note", "time"}));
    // Unlike the local form, the cloud form names the user and puts the position last.
    const json cloud = mark.toCloudJson("a b");
    EXPECT_EQ(keysOf(cloud),
              (std::vector<std::string>{"id", "username", "bookId", "anchorId", "title", "note", "time", "position"}));
    EXPECT_EQ(cloud["username"], "a b");
    EXPECT_EQ(keysOf(cloud["position"]),
              (std::vector<std::string>{"chapterIndex", "blockIndex", "charOffset", "percent"}));
    EXPECT_EQ(Bookmark::fromJson(mark.toJson()), mark);
    // The username is no part of the record, so the cloud form reads back equal to the local mark.
    EXPECT_EQ(Bookmark::fromJson(cloud), mark);
}

TEST(EbookRecordsTest, MarkTitlesKeepThirtyCharacters)
{
    const QString thirty(30, QLatin1Char('a'));
    // Exactly 30 characters stay whole; the ellipsis comes only from the 31st on and is added to
    // the 30.
    EXPECT_EQ(Bookmark::markTitle(thirty), thirty);
    EXPECT_EQ(Bookmark::markTitle(thirty + "b"), thirty + QChar(0x2026));
    EXPECT_EQ(Bookmark::markTitle(QString(40, QChar(0x4E66))), QString(30, QChar(0x4E66)) + QChar(0x2026));
    // A character outside the basic plane is never cut in two.
    const QString emoji = QString(29, QLatin1Char('a')) + QString::fromUtf8("😀") + "z";
    // The emoji takes two UTF-16 units, at 29 and 30. A cut after 30 units would leave half of it,
    // so the title ends after 29.
    EXPECT_EQ(Bookmark::markTitle(emoji), QString(29, QLatin1Char('a')) + QChar(0x2026));
}

TEST(EbookRecordsTest, PagePositionsAndLayoutKeys)
{
    EbookPageData page;
    page.startIndex = 5;
    // The percentage is the start index over the total, 5 / 20 = 0.25. A total of 0 gives 0.0
    // instead of a division by zero.
    EXPECT_EQ(page.toPosition(2, 20), (ReaderPosition{2, 5, 0, 0.25}));
    EXPECT_EQ(page.toPosition(0, 0), (ReaderPosition{0, 5, 0, 0.0}));

    const LayoutConfig defaults;
    // The page size leads the key, followed by the settings. Whole font sizes keep their ".0".
    EXPECT_EQ(defaults.hashKey(390, 700), "390|700|18.0|1.5|8.0|16.0|12.0|system|justify|paper");
    EXPECT_EQ(defaults.copyWith(20.5).hashKey(1, 2), "1|2|20.5|1.5|8.0|16.0|12.0|system|justify|paper");
    EXPECT_EQ(defaults.copyWith({}, QString("night")).hashKey(3, 4), "3|4|18.0|1.5|8.0|16.0|12.0|system|justify|night");
    // 0.1 + 0.2 is not exactly 0.3 in binary. The key writes every digit needed to tell them
    // apart, so sizes that differ only slightly get different keys.
    EXPECT_EQ(defaults.copyWith(0.1 + 0.2).hashKey(0, 0).section('|', 2, 2), "0.30000000000000004");

    LayoutConfig changed = defaults.copyWith(24.0, QString("sepia"));
    changed.lineSpacing = 3; // only size and theme carry over
    // The line spacing of 3 is back at its default of 1.5 in the copy, while 24 and "sepia" stay.
    EXPECT_EQ(changed.copyWith(), defaults.copyWith(24.0, QString("sepia")));
    EXPECT_EQ(keysOf(defaults.toJson()),
              (std::vector<std::string>{"fontSize", "lineSpacing", "paraSpacing", "marginHorizontal", "marginVertical",
                                        "fontFamily", "align", "theme"}));
}
