#include "core/widgets/app_toast.h"
#include "features/ebook/ebook_list_page_state.h"
#include "features/main/app_controllers.h"

#include "ebook_reader_fixture.h"
#include "support/qml_harness.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The list and the reader pages offscreen against the stand-in library, as alice who may read books.
struct EbookPagesViewTest : EbookReaderFixture {
    QmlHarness harness{QSize(450, 845)};

    void TearDown() override
    {
        harness.unload();
        EbookReaderFixture::TearDown();
    }

    QQuickItem* shownPage(const QString& type, const QVariantMap& properties = {})
    {
        QQuickItem* page = harness.loadType(type, properties);
        if (page) {
            page->setSize(harness.window()->size());
            harness.settle();
        }
        return page;
    }
    EbookReaderState* readerOf(QQuickItem* page) { return page->property("state").value<EbookReaderState*>(); }
    QString textOf(const QString& name) { return harness.find(name)->property("text").toString(); }
};

} // namespace

TEST_F(EbookPagesViewTest, TheListShowsTheGridOrWhyItIsEmpty)
{
    library.books = json::array();
    EbookController* controller = AppControllers::instance().ebook();
    // The page's own first load begins and ends (two changes) before the server's answer is swapped under it.
    QSignalSpy loads(controller, &EbookController::changed);
    QQuickItem* page = shownPage("EbookListPage");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return loads.count() >= 2; }));
    server.onServlet("ebook", [](const StandinRequest&) { return StandinReply::text("<html>old plug-in</html>"); });
    ASSERT_TRUE(runVoidTask(page->property("state").value<EbookListPageState*>()->reload()));
    harness.settle();
    QQuickItem* empty = harness.findInTree(page, "ebookListEmptyText");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("text").toString(),
              "Book service is not deployed on the server. Please ask the admin to update SkelbyPlugin.");
    harness.grabTo("ebook-list-not-deployed");

    StandinEbookLibrary again(server);
    again.books = json::array({{{"id", 1},
                                {"title", "Walden, or Life in the Woods"},
                                {"author", "Thoreau"},
                                {"rating", 4},
                                {"category", "  "}},
                               {{"id", 2}, {"title", "Emma"}, {"author", "Austen"}, {"category", "Novel"}},
                               {{"id", 3}, {"title", "Odd"}, {"author", "Nobody"}, {"rating", 3.5}}});
    ASSERT_TRUE(runVoidTask(controller->loadBooks()));
    harness.settle();
    QQuickItem* first = harness.findInTree(page, "ebookBookCell_1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->height(), 174);
    EXPECT_DOUBLE_EQ(first->width(), (450 - 16) / 3.0);
    EXPECT_EQ(harness.findInTree(first, "ebookBookRatingText")->property("text"), "4.0");
    EXPECT_FALSE(harness.findInTree(first, "ebookBookCategory")->isVisible());
    EXPECT_TRUE(harness.findInTree(harness.findInTree(page, "ebookBookCell_2"), "ebookBookCategory")->isVisible());
    EXPECT_FALSE(harness.findInTree(harness.findInTree(page, "ebookBookCell_2"), "ebookBookRating")->isVisible());
    EXPECT_TRUE(harness.findInTree(first, "ebookDefaultCover")->isVisible());
    harness.grabTo("ebook-list-grid");
}

TEST_F(EbookPagesViewTest, TheReaderInItsFourThemesWithAHighlightMenuAndDialogs)
{
    ASSERT_TRUE(runVoidTask(EbookStores::saveConfig(LayoutConfig())));
    QQuickItem* page = shownPage("EbookReaderPage", {{"bookId", kBook}, {"title", "Walden"}});
    ASSERT_NE(page, nullptr);
    EbookReaderState* r = readerOf(page);
    ASSERT_TRUE(waitUntil([&] { return r->body() == "page" && !r->paginating(); }));
    harness.settle();
    EXPECT_EQ(textOf("ebookReaderTitle"), "Walden");
    EXPECT_EQ(textOf("ebookReaderCounter"), "1/" + QString::number(r->pageCount()));
    QQuickItem* area = harness.find("ebookReaderArea");
    EXPECT_EQ(area->height(), 845 - 52);

    // The second block highlighted.
    ASSERT_TRUE(runTask(EbookStores::toggleHighlight(kBook, "p1", "p1")));
    ASSERT_TRUE(runVoidTask(r->reloadNotes()));
    for (const QString theme : {"paper", "green", "sepia", "night"}) {
        r->applyConfig(r->config().copyWith({}, theme));
        ASSERT_TRUE(waitUntil([&] { return !r->paginating(); }));
        harness.settle();
        EXPECT_EQ(page->property("color").value<QColor>(), EbookPalette::of(theme).background);
        harness.grabTo("ebook-reader-" + theme);
    }

    // A tap on the right turns the page, in the middle opens the menu; keys turn pages.
    const QPointF origin = area->mapToScene(QPointF(0, 0));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, (origin + QPointF(420, 300)).toPoint());
    harness.settle();
    EXPECT_EQ(r->pageIndex(), 1);
    QTest::keyClick(harness.window(), Qt::Key_PageDown);
    EXPECT_EQ(r->pageIndex(), 2);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, (origin + QPointF(225, 300)).toPoint());
    harness.settle();
    ASSERT_EQ(r->tools()->dialog(), "menu");
    ASSERT_NE(harness.findInWindow("ebookDialogEntry_7"), nullptr);
    harness.grabTo("ebook-reader-menu");
    ASSERT_TRUE(harness.clickItem(harness.findInWindow("ebookDialogEntry_3")));
    harness.settle();
    ASSERT_EQ(r->tools()->dialog(), "search");
    QQuickItem* field = harness.findInWindow("ebookInputField");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->hasActiveFocus());
    for (const char c : std::string("harbour"))
        QTest::keyClick(harness.window(), c);
    harness.grabTo("ebook-reader-search");
    QTest::keyClick(harness.window(), Qt::Key_Return);
    harness.settle();
    EXPECT_EQ(r->tools()->dialog(), "results");
    harness.grabTo("ebook-reader-results");
}

// On the desktop the reader is a pane beside the navigation: its dialogs are centred on the pane, not the window,
// and Escape closes them.
TEST_F(EbookPagesViewTest, TheMenuIsCentredOnTheReaderPane)
{
    QmlHarness wide{QSize(1180, 800)};
    QQuickItem* root = wide.loadQml(R"(
import QtQuick
import Marlowfen
Item {
    anchors.fill: parent
    Rectangle { width: 400; height: parent.height; color: "#dddddd" }
    EbookReaderPage { objectName: "pane"; x: 400; width: parent.width - 400; height: parent.height; bookId: 7 }
}
)");
    ASSERT_NE(root, nullptr);
    QQuickItem* pane = wide.find("pane");
    ASSERT_NE(pane, nullptr);
    EbookReaderState* r = readerOf(pane);
    ASSERT_TRUE(waitUntil([&] { return r->body() == "page" && !r->paginating(); }));
    wide.settle();
    QQuickItem* area = wide.find("ebookReaderArea");
    QTest::mouseClick(wide.window(), Qt::LeftButton, {}, area->mapToScene(QPointF(390, 300)).toPoint());
    wide.settle();
    ASSERT_EQ(r->tools()->dialog(), "menu");
    QQuickItem* title = wide.findInTree(wide.window()->contentItem(), "ebookDialogTitle");
    ASSERT_NE(title, nullptr);
    QQuickItem* popup = title->parentItem()->parentItem();
    const QPointF centre = popup->mapToScene(QPointF(popup->width() / 2, popup->height() / 2));
    EXPECT_NEAR(centre.x(), 400 + 780 / 2.0, 1);
    EXPECT_NEAR(centre.y(), 400, 1);
    EXPECT_DOUBLE_EQ(popup->width(), 360);
    wide.grabTo("ebook-reader-menu-pane");

    // Escape closes it, and the keys turn pages again.
    QTest::keyClick(wide.window(), Qt::Key_Escape);
    wide.settle();
    EXPECT_EQ(r->tools()->dialog(), "");
    EXPECT_EQ(r->pageIndex(), 0);
    QTest::keyClick(wide.window(), Qt::Key_PageDown);
    EXPECT_EQ(r->pageIndex(), 1);
}
