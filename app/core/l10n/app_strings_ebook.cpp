// Ebook reader.
#include "core/l10n/app_strings.h"

// Acts on one section, as the other ebookAction texts for highlighting do, and says so in both
// languages.
QString AppStrings::ebookActionCopy() { return en() ? QStringLiteral("Copy section") : QStringLiteral("复制本段"); }

// The command offered for a section without a highlight; ebookActionUnhighlight() is its opposite.
// ebookHighlightOn() and ebookHighlightOff() word the result afterwards.
QString AppStrings::ebookActionHighlight()
{
    return en() ? QStringLiteral("Highlight section") : QStringLiteral("高亮本段");
}

// Shares its Chinese text with ebookNoteTitle(), while the English differs in case: "Add note"
// here, "Add Note" as the title.
QString AppStrings::ebookActionNote() { return en() ? QStringLiteral("Add note") : QStringLiteral("写批注"); }

QString AppStrings::ebookActionUnhighlight()
{
    return en() ? QStringLiteral("Remove highlight") : QStringLiteral("取消高亮");
}

QString AppStrings::ebookAddFailed() { return en() ? QStringLiteral("Add failed") : QStringLiteral("添加失败"); }

// The plus sign is part of the text, ASCII in English and full-width in Chinese, so a caller that
// also draws a plus icon would show two.
QString AppStrings::ebookBookmarkAddCurrent()
{
    return en() ? QStringLiteral("+ Add bookmark on current page") : QStringLiteral("＋ 添加当前页书签");
}

QString AppStrings::ebookBookmarkAdded()
{
    return en() ? QStringLiteral("Bookmark added") : QStringLiteral("已加入书签");
}

// The answer to adding a bookmark twice: the page already has one. ebookBookmarkNotExists() covers
// the reverse, a page that has none.
QString AppStrings::ebookBookmarkAlreadyExists()
{
    return en() ? QStringLiteral("This page is already bookmarked") : QStringLiteral("当前页已在书签中");
}

QString AppStrings::ebookBookmarkNotExists()
{
    return en() ? QStringLiteral("No bookmark on this page") : QStringLiteral("当前页无书签");
}

QString AppStrings::ebookBookmarkRemoveCurrent()
{
    return en() ? QStringLiteral("Remove bookmark on current page") : QStringLiteral("删除当前页书签");
}

QString AppStrings::ebookBookmarkRemoved()
{
    return en() ? QStringLiteral("Bookmark removed") : QStringLiteral("已删除书签");
}

// Writes the count in brackets after the heading: 3 gives "Bookmarks (3)" or "书签（3）". Zero is not
// treated specially and gives "Bookmarks (0)", and 1 keeps the plural word.
QString AppStrings::ebookBookmarksCount(int count)
{
    if (en())
        return QStringLiteral("Bookmarks (") + QString::number(count) + QStringLiteral(")");
    // Uses full-width brackets, which bring their own spacing, so there is no blank before the
    // opening one as there is in English.
    return QStringLiteral("书签（") + QString::number(count) + QStringLiteral("）");
}

// The bookmark exists but its place in the book could not be found, which is different from
// ebookBookmarkNotExists(), where there is no bookmark on the page.
QString AppStrings::ebookBookmarkUnlocated()
{
    return en() ? QStringLiteral("Bookmark location not found") : QStringLiteral("未定位到该书签");
}

QString AppStrings::ebookBookmarkUntitled()
{
    return en() ? QStringLiteral("Untitled bookmark") : QStringLiteral("未命名书签");
}

QString AppStrings::ebookBookNotFound()
{
    return en() ? QStringLiteral("Book not found") : QStringLiteral("图书不存在");
}

QString AppStrings::ebookDeleteFailed() { return en() ? QStringLiteral("Delete failed") : QStringLiteral("删除失败"); }

// One of three format errors. Together with ebookErrChapterFormat() and ebookErrTocFormat() it
// tells which reply was malformed: the book, a chapter or the table of contents.
QString AppStrings::ebookErrBookFormat()
{
    return en() ? QStringLiteral("Unexpected book data format") : QStringLiteral("图书服务返回数据格式异常");
}

QString AppStrings::ebookErrBookNotLoaded()
{
    return en() ? QStringLiteral("Book not loaded") : QStringLiteral("书籍未加载");
}

QString AppStrings::ebookErrChapterFormat()
{
    return en() ? QStringLiteral("Unexpected chapter data format") : QStringLiteral("章节服务返回数据格式异常");
}

// Gives advice and no technical detail; networkFail() is the variant that appends one.
QString AppStrings::ebookErrNetwork()
{
    return en() ? QStringLiteral("Network connection failed, please try again later")
                : QStringLiteral("网络连接失败，请稍后重试");
}

QString AppStrings::ebookErrTocFormat()
{
    return en() ? QStringLiteral("Unexpected table-of-contents data format") : QStringLiteral("目录数据格式异常");
}

// Serves both ends of the range, since it does not say whether the font is already at its largest
// or its smallest.
QString AppStrings::ebookFontBoundary()
{
    return en() ? QStringLiteral("Font size reached limit") : QStringLiteral("字号已到边界");
}

QString AppStrings::ebookHighlightOff()
{
    return en() ? QStringLiteral("Highlight removed") : QStringLiteral("已取消高亮");
}

QString AppStrings::ebookHighlightOn() { return en() ? QStringLiteral("Highlighted") : QStringLiteral("已高亮"); }

QString AppStrings::ebookMenuBookmark() { return en() ? QStringLiteral("Bookmarks") : QStringLiteral("书签"); }

// The sign is a true minus in English and a full-width one in Chinese, not the hyphen on the
// keyboard, so a comparison with "-" would fail. The plus in ebookMenuFontInc() is ASCII in
// English but full-width in Chinese.
QString AppStrings::ebookMenuFontDec() { return en() ? QStringLiteral("Font −") : QStringLiteral("字号 －"); }

QString AppStrings::ebookMenuFontInc() { return en() ? QStringLiteral("Font +") : QStringLiteral("字号 ＋"); }

QString AppStrings::ebookMenuNote() { return en() ? QStringLiteral("Notes") : QStringLiteral("笔记"); }

QString AppStrings::ebookMenuTheme() { return en() ? QStringLiteral("Switch Theme") : QStringLiteral("切换主题"); }

// Says that the account lacks the right to view the book, as opposed to ebookServiceAuthBlocked(),
// where the server side has not let the service through.
QString AppStrings::ebookNoPermission()
{
    return en() ? QStringLiteral("This account is not allowed to view Tavenor Book")
                : QStringLiteral("当前账号没有塔芬书查看权限");
}

QString AppStrings::ebookNoteEmpty()
{
    return en() ? QStringLiteral("No highlights or notes yet") : QStringLiteral("暂无高亮或批注");
}

QString AppStrings::ebookNoteHint() { return en() ? QStringLiteral("Write your note") : QStringLiteral("写下批注"); }

QString AppStrings::ebookNoteNotExists()
{
    return en() ? QStringLiteral("No note on this page") : QStringLiteral("当前页无笔记");
}

QString AppStrings::ebookNoteRemoveCurrent()
{
    return en() ? QStringLiteral("Remove note on current page") : QStringLiteral("删除当前页笔记");
}

QString AppStrings::ebookNoteRemoved() { return en() ? QStringLiteral("Note removed") : QStringLiteral("已删除笔记"); }

QString AppStrings::ebookNoteSaved() { return en() ? QStringLiteral("Note saved") : QStringLiteral("批注已保存"); }

// Built like ebookBookmarksCount(). QString::number() adds no grouping, so 1200 gives "Notes
// (1200)".
QString AppStrings::ebookNotesCount(int count)
{
    if (en())
        return QStringLiteral("Notes (") + QString::number(count) + QStringLiteral(")");
    return QStringLiteral("笔记（") + QString::number(count) + QStringLiteral("）");
}

// A prefix to set directly before an entry that has both a highlight and a note. The English ends
// in a blank, giving "[Highlight · Note] abc"; the Chinese closing bracket has its own spacing and
// needs none, so callers should not add a separator themselves.
QString AppStrings::ebookNoteTagBoth()
{
    return en() ? QStringLiteral("[Highlight · Note] ") : QStringLiteral("【高亮·批注】");
}

// For an entry with a highlight but no note; it follows the same rule for the trailing blank as
// ebookNoteTagBoth().
QString AppStrings::ebookNoteTagHighlight()
{
    return en() ? QStringLiteral("[Highlight] ") : QStringLiteral("【高亮】");
}

QString AppStrings::ebookNoteTagNote() { return en() ? QStringLiteral("[Note] ") : QStringLiteral("【批注】"); }

QString AppStrings::ebookNoteTitle() { return en() ? QStringLiteral("Add Note") : QStringLiteral("写批注"); }

QString AppStrings::ebookPositionUnavailable()
{
    return en() ? QStringLiteral("Current position unavailable") : QStringLiteral("当前位置不可用");
}

QString AppStrings::ebookReaderTitle() { return en() ? QStringLiteral("Reader") : QStringLiteral("阅读"); }

// Marks a search hit in a heading. Like the note tags it ends in a blank in English, so the hit
// text can follow directly.
QString AppStrings::ebookSearchHeadingTag() { return en() ? QStringLiteral("[Heading] ") : QStringLiteral("【标题】"); }

QString AppStrings::ebookSearchHint() { return en() ? QStringLiteral("Enter keyword") : QStringLiteral("输入关键词"); }

// Sets the keyword in quotation marks, straight ones in English and corner brackets in Chinese, so
// that blanks at its ends stay visible: "sun" gives Not found: "sun". Quotes inside the keyword
// are not escaped.
QString AppStrings::ebookSearchNotFound(const QString& keyword)
{
    if (en())
        return QStringLiteral("Not found: \"") + keyword + QStringLiteral("\"");
    return QStringLiteral("未找到「") + keyword + QStringLiteral("」");
}

// Takes the number of hits: 12 gives "Search results (12)", and 0 gives "Search results (0)" and
// not the wording of ebookSearchNotFound().
QString AppStrings::ebookSearchResultCount(int count)
{
    if (en())
        return QStringLiteral("Search results (") + QString::number(count) + QStringLiteral(")");
    return QStringLiteral("搜索结果（") + QString::number(count) + QStringLiteral("）");
}

QString AppStrings::ebookSearchTitle() { return en() ? QStringLiteral("In-book Search") : QStringLiteral("书内搜索"); }

// For a hit whose position cannot be found, as opposed to ebookSearchNotFound(), where the keyword
// had no hit at all.
QString AppStrings::ebookSearchUnlocated()
{
    return en() ? QStringLiteral("Location not found") : QStringLiteral("未定位到该位置");
}

// Shows the bare number without explaining it: 503 gives "Server error: 503". The Chinese prefix
// also uses the ASCII colon and a blank here.
QString AppStrings::ebookServerErrorCode(int status)
{
    if (en())
        return QStringLiteral("Server error: ") + QString::number(status);
    return QStringLiteral("服务器响应错误: ") + QString::number(status);
}

// The remedy named is a restart of Openfire, which makes the plugin route take effect. The next
// two functions name other remedies, so picking the wrong one sends the admin after the wrong
// cause.
QString AppStrings::ebookServiceAuthBlocked()
{
    return en() ? QStringLiteral("Book service access is not authorized. Please restart Openfire to activate "
                                 "the plugin route.")
                : QStringLiteral("图书服务鉴权未放行，请重启 Openfire 使插件路由生效");
}

// For a server that does not have the book service yet; the remedy is an updated SkelbyPlugin and
// not a restart.
QString AppStrings::ebookServiceNotDeployed()
{
    return en() ? QStringLiteral("Book service is not deployed on the server. Please ask the admin to update "
                                 "SkelbyPlugin.")
                : QStringLiteral("图书服务未部署到服务器，请联系管理员更新 SkelbyPlugin");
}

// The least specific of the three service errors: it states no cause and suggests checking the
// deployment, which suits a failure that could not be narrowed down.
QString AppStrings::ebookServiceUnavailable()
{
    return en() ? QStringLiteral("Book service unavailable. Please check whether the server plugin is deployed.")
                : QStringLiteral("图书服务暂不可用，请检查服务端插件是否已部署");
}

QString AppStrings::ebookTocEmpty()
{
    return en() ? QStringLiteral("No contents available") : QStringLiteral("暂无目录");
}

// Appends the caller's error unchanged, so "timeout" gives "Failed to load contents: timeout".
// ebookTocEmpty() is for the case where there are simply no contents to show.
QString AppStrings::ebookTocLoadFailed(const QString& error)
{
    if (en())
        return QStringLiteral("Failed to load contents: ") + error;
    return QStringLiteral("目录加载失败: ") + error;
}

QString AppStrings::ebookTocTitle() { return en() ? QStringLiteral("Contents") : QStringLiteral("目录"); }

// The chapter is listed but its place in the text could not be found; it is worded apart from the
// matching bookmark and search messages.
QString AppStrings::ebookTocUnlocated()
{
    return en() ? QStringLiteral("Chapter location not found") : QStringLiteral("未定位到该章节");
}

QString AppStrings::ebookUpdateFailed() { return en() ? QStringLiteral("Update failed") : QStringLiteral("更新失败"); }

QString AppStrings::emptyContent() { return en() ? QStringLiteral("Empty content") : QStringLiteral("内容为空"); }

// Says that there are no books at all, whereas ebookBookNotFound() concerns one particular book
// that does not exist.
QString AppStrings::noBook() { return en() ? QStringLiteral("No books") : QStringLiteral("暂无图书"); }

QString AppStrings::tavenirBook() { return en() ? QStringLiteral("Tavenor Book") : QStringLiteral("塔芬书"); }
