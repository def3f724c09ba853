#include "features/contacts/report_service.h"

#include "core/l10n/app_strings.h"
#include "features/xmpp/xmpp_settings.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_community.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// ASSERT_TRUE returns from this helper only, so after a failed task the calling test goes on with
// the failure recorded.
void run(QCoro::Task<> task) { ASSERT_TRUE(runVoidTask(std::move(task))); }

// 2026-03-05 14:07:09.250 local time.
qint64 reportMoment() { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 250)).toMSecsSinceEpoch(); }

// One row of the table below. lastLines is what follows the marker and the shared head; the block
// and unblock rows leave reason and message empty.
struct RecordCase {
    const char* name;
    const char* type;
    const char* reason;
    const char* message;
    const char* lastLines;
};

class ReportRecordText : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ReportRecordText, LinesInOrderEachEndingWithALineFeed)
{
    const RecordCase& c = GetParam();
    // The moment is built from local time and printed as local time with its milliseconds, so the
    // expected text does not depend on the machine's time zone.
    const QString head = QStringLiteral("时间: 2026-03-05T14:07:09.250\n操作人: alice\n对象用户: bob\n");
    const QString text = ReportService::recordText(
        QString::fromUtf8(c.type), QDateTime::fromMSecsSinceEpoch(reportMoment()), QStringLiteral("alice"),
        QStringLiteral("bob"), QString::fromUtf8(c.reason), QString::fromUtf8(c.message));
    // Whatever is neither report nor block falls to the unblock marker, so a row with a new type
    // needs its own branch here.
    const QString marker = QString::fromUtf8(c.type) == "report"  ? QStringLiteral("【用户举报】\n")
                           : QString::fromUtf8(c.type) == "block" ? QStringLiteral("【拉黑事件】\n")
                                                                  : QStringLiteral("【解除拉黑】\n");
    EXPECT_EQ(text, marker + head + QString::fromUtf8(c.lastLines));
}

// The rows fix how a message is treated: white space around it is dropped, markup inside it stays
// as typed, and a blank or empty message leaves out its whole line, not just the text after the
// label.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportRecordText,
    ::testing::Values(RecordCase{"reportWithMessage", "report", "Spam or scam", "  buy <b>now</b> & win \n",
                                 "原因: Spam or scam\n消息内容: buy <b>now</b> & win\n"},
                      RecordCase{"reportBlankMessage", "report", "垃圾广告或诈骗", " \t ", "原因: 垃圾广告或诈骗\n"},
                      RecordCase{"reportNoMessage", "report", "其他", "", "原因: 其他\n"},
                      RecordCase{"block", "block", "", "", "操作: 拉黑（其内容已从我的界面即时移除）\n"},
                      RecordCase{"unblock", "unblock", "", "", "操作: 解除拉黑\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The service's sender is a lambda over this fixture, so a test steers it through xmppDown and
// reads what it was given in chats. The clock stands at reportMoment, which fixes the times in the
// form and the record.
struct ReportServiceTest : ::testing::Test {
    FakeClock clock{reportMoment()};
    AccountFixture account;
    StandinServer server;
    StandinCommunity community;
    QList<QPair<QString, QString>> chats; // body, address
    bool xmppDown = false;
    ReportService service{ReportServiceDeps{[this](QString body, QString to) -> QCoro::Task<> {
        // Thrown inside the coroutine, so the error reaches the code that awaits the sender.
        if (xmppDown)
            throw std::runtime_error("XMPP not connected");
        chats.append({body, to});
        co_return;
    }}};

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        account.setAccount(QStringLiteral("alice"));
        run(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        community.serve(server);
        XmppSettings settings;
        settings.administratorsAddress = QStringLiteral("admins@localhost");
        XmppSettings::setShared(settings);
    }
    // The settings are shared between tests, so default ones are put back for the next.
    void TearDown() override { XmppSettings::setShared(XmppSettings()); }
};

TEST_F(ReportServiceTest, TheFormCarriesSixPlainFieldsAndTheLogTheRecord)
{
    // The outer spaces matter: the form carries the message untouched, while the record in the log
    // has it trimmed.
    const QString message = QStringLiteral("  <script>&<>\"§§ ");
    run(service.submitReport(QStringLiteral("Harassment or abuse"), QStringLiteral("bob"), message));
    ASSERT_EQ(community.reports.size(), 1);
    const StandinRequest& form = community.reports.first();
    // Compared as a list of pairs, so the order of the fields counts too. create_time is in whole
    // seconds: the integer division drops the 250 milliseconds of reportMoment.
    EXPECT_EQ(form.form, (QList<QPair<QString, QString>>{{"type", "report"},
                                                         {"reporter", "alice"},
                                                         {"target", "bob"},
                                                         {"reason", "Harassment or abuse"},
                                                         {"message_text", message},
                                                         {"create_time", QString::number(reportMoment() / 1000)}}));
    ASSERT_EQ(AppPrefs::reportLog().size(), 1);
    EXPECT_TRUE(AppPrefs::reportLog().first().contains(QStringLiteral("消息内容: <script>&<>\"§§\n")));
    EXPECT_TRUE(chats.isEmpty());
}

TEST_F(ReportServiceTest, TheReasonIsTheShownTextInEitherLanguage)
{
    for (const char* language : {"en", "zh"}) {
        run(AppPrefs::setLanguage(QString::fromLatin1(language)));
        run(service.submitReport(AppStrings::reportReasonPorn(), QStringLiteral("bob")));
        EXPECT_TRUE(AppPrefs::reportLog().last().contains(QStringLiteral("原因: ") + AppStrings::reportReasonPorn()));
        EXPECT_EQ(community.reports.last().formValue(QStringLiteral("reason")), AppStrings::reportReasonPorn());
    }
    // Without this check the loop would also pass if both languages gave the same text.
    EXPECT_NE(community.reports[0].formValue("reason"), community.reports[1].formValue("reason"));
}

// A server reply, and whether the administrators must then get the record by chat.
struct Delivery {
    const char* name;
    StandinReply reply;
    bool fallback;
};

TEST_F(ReportServiceTest, OnlyAConfirmedRecordSkipsTheAdministrators)
{
    // Only a result of true, as text or as a boolean, in a successful answer counts as confirmed.
    // With status 500 the same body is not enough, and a dropped connection or a page of HTML
    // leads to the fallback as well.
    const std::vector<Delivery> cases = {
        {"textTrue", StandinReply::json(R"({"result":"true"})"), false},
        {"true", StandinReply::json(R"({"result":true})"), false},
        {"false", StandinReply::json(R"({"result":"false"})"), true},
        {"absent", StandinReply::json(R"({"ok":1})"), true},
        {"status500", StandinReply::withStatus(500, R"({"result":"true"})"), true},
        {"drop", StandinReply::drop(), true},
        {"html", StandinReply::bytes("<html>oops</html>", "text/html"), true},
    };
    for (const Delivery& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the count below is this case's own; the log is left to
        // grow.
        chats.clear();
        community.safetyReply = c.reply;
        run(service.notifyBlock(true, QStringLiteral("bob")));
        ASSERT_EQ(chats.size(), c.fallback ? 1 : 0);
        if (c.fallback) {
            EXPECT_EQ(chats.first().first, AppPrefs::reportLog().last());
            EXPECT_EQ(chats.first().second, "admins@localhost");
        }
    }
    // Confirmed or not, each of the seven cases has left one record.
    EXPECT_EQ(AppPrefs::reportLog().size(), qsizetype(cases.size()));
}

TEST_F(ReportServiceTest, BothDownTheCallStillEndsAndTheLogGrowsByOne)
{
    // Both ways out fail here: the server drops the connection and the sender throws. run asserts
    // that the task still finishes, so neither error may reach the caller.
    server.onServlet(QStringLiteral("safety"), [](const StandinRequest&) { return StandinReply::drop(); });
    xmppDown = true;
    run(service.notifyBlock(false, QStringLiteral("bob")));
    ASSERT_EQ(AppPrefs::reportLog().size(), 1);
    EXPECT_TRUE(AppPrefs::reportLog().first().endsWith(QStringLiteral("操作: 解除拉黑\n")));
}

TEST_F(ReportServiceTest, AnEmptyAdministratorsAddressSkipsTheFallback)
{
    XmppSettings settings;
    settings.administratorsAddress = QString();
    XmppSettings::setShared(settings);
    // The server refuses on purpose. With a confirmed record chats would be empty anyway, and the
    // test would say nothing about the address.
    community.safetyReply = StandinReply::json(R"({"result":"false"})");
    run(service.submitReport(QStringLiteral("Other"), QStringLiteral("bob")));
    EXPECT_TRUE(chats.isEmpty());
    EXPECT_EQ(AppPrefs::reportLog().size(), 1);
}

TEST_F(ReportServiceTest, AMegabyteMessageIsLoggedAndSent)
{
    // 1 << 20 is 1,048,576 characters. The refusal below sends the text both ways, so a cut in the
    // form or in the chat body would show.
    const QString big(1 << 20, QLatin1Char('x'));
    community.safetyReply = StandinReply::json(R"({"result":"false"})");
    run(service.submitReport(QStringLiteral("Other"), QStringLiteral("bob"), big));
    EXPECT_EQ(community.reports.first().formValue(QStringLiteral("message_text")).size(), big.size());
    ASSERT_EQ(chats.size(), 1);
    EXPECT_TRUE(chats.first().first.contains(big));
}

TEST(ReportServiceSettings, TheAdministratorsAddressHasAnEnvironmentOverride)
{
    // Each check builds new settings after the variable has changed. Removing it gives the default
    // and also keeps the override away from later tests.
    qputenv("MARLOWFEN_ADMIN_ADDRESS", "safety@example.localhost");
    EXPECT_EQ(XmppSettings().administratorsAddress, "safety@example.localhost");
    qunsetenv("MARLOWFEN_ADMIN_ADDRESS");
    EXPECT_EQ(XmppSettings().administratorsAddress, "admin@localhost");
}

} // namespace
