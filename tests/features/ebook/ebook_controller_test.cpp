#include "core/storage/app_prefs.h"
#include "features/ebook/ebook_controller.h"

#include "support/account_fixture.h"
#include "support/run_task.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

namespace {

struct EbookControllerTest : ::testing::Test {
    AccountFixture account;
    StandinServer server;
    EbookController controller;

    void SetUp() override
    {
        account.setAccount(QStringLiteral("alice"));
        ASSERT_TRUE(runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host())));
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
    }
    void answer(const StandinReply& reply)
    {
        server.onServlet(QStringLiteral("ebook"), [reply](const StandinRequest&) { return reply; });
    }
};

} // namespace

TEST_F(EbookControllerTest, AFailureShowsOnlyWhileTheListIsEmptyAndKeepsTheOldList)
{
    EXPECT_EQ(controller.emptyText(), "No books");
    answer(StandinReply::text("<html>Not here</html>"));
    ASSERT_TRUE(runVoidTask(controller.loadBooks()));
    EXPECT_EQ(controller.emptyText(),
              "Book service is not deployed on the server. Please ask the admin to update SkelbyPlugin.");

    answer(StandinReply::json(R"([{"id":1,"title":"Walden","rating":4,"category":"  "},
                                  {"id":2,"title":"Emma","rating":0,"category":"Novel"},
                                  {"id":3,"title":"Odd","rating":-1}])"));
    ASSERT_TRUE(runVoidTask(controller.loadBooks()));
    EXPECT_TRUE(controller.error().isEmpty());
    const QVariantList cells = controller.cells();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].toMap().value("ratingText"), "4.0");
    EXPECT_EQ(cells[0].toMap().value("category"), "") << "a blank category shows no line";
    EXPECT_EQ(cells[1].toMap().value("ratingText"), "");
    EXPECT_EQ(cells[1].toMap().value("category"), "Novel");
    EXPECT_EQ(cells[2].toMap().value("ratingText"), "");

    answer(StandinReply::withStatus(500));
    ASSERT_TRUE(runVoidTask(controller.loadBooks()));
    EXPECT_EQ(controller.books().size(), 3) << "a failed refresh keeps the grid";
    EXPECT_FALSE(controller.error().isEmpty());
}
