#include "fake_installer_platform.h"

#include "features/update/update_dialog.h"
#include "features/update/update_installer.h"
#include "core/l10n/language_scope.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UpdateDialogViewTest : public ::testing::Test {
protected:
    FakeClock clock;
    StandinServer server;
    QTemporaryDir temp;
    FakeInstallerPlatform platform;
    QmlHarness harness;
    LanguageScope language;
    QQuickItem* page = nullptr;

    void SetUp() override
    {
        // The page behind the dialog counts the clicks on its button, so a click that passes
        // through the dialog shows up in "taps".
        page = harness.loadQml(R"(
import QtQuick
import QtQuick.Controls
Rectangle {
    objectName: "page"
    color: "#F3F3F3"
    property int taps: 0
    Button { objectName: "pageButton"; x: 10; y: 10; text: "Behind"; onClicked: parent.taps++ }
})");
        // A fatal failure in SetUp keeps the test body from running, so no test works with a null
        // page.
        ASSERT_NE(page, nullptr);
    }

    UpdateDialogState* open(const UpdateInfo& info, bool english)
    {
        // Set before the dialog is created, so that its first texts are already in the wanted
        // language. The country is fixed to China for both languages.
        language.set(english ? QStringLiteral("en") : QStringLiteral("zh"));
        return UpdateDialog::show(page, info, {true, &platform, temp.path()});
    }

    bool visible(const QString& name) { return QmlHarness::isVisible(harness.find(name)); }
};

TEST_F(UpdateDialogViewTest, ShowsTheOfferAndATapBesideItNeitherClosesItNorReachesThePage)
{
    UpdateInfo info;
    info.en_descr_win = QStringLiteral("Faster chat sync and a new ebook reader.\nSeveral bug fixes.");
    UpdateDialogState* state = open(info, true);
    ASSERT_NE(state, nullptr);
    harness.settle();

    EXPECT_EQ(harness.find(QStringLiteral("updateDialogTitle"))->property("text").toString(),
              QStringLiteral("Version Upgrade"));
    EXPECT_EQ(harness.find(QStringLiteral("updateDialogDescription"))->property("text").toString(), info.en_descr_win);
    EXPECT_TRUE(visible(QStringLiteral("updateDialogCancel")));
    EXPECT_TRUE(visible(QStringLiteral("updateDialogUpgrade")));
    EXPECT_FALSE(visible(QStringLiteral("updateDialogProgressBlock")));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("update-dialog-offer")).isEmpty());

    // Aimed at the button's place while the dialog covers the page. A count that stays 0 shows
    // that the dialog keeps the click to itself.
    EXPECT_TRUE(harness.click(QStringLiteral("pageButton")));
    EXPECT_EQ(page->property("taps").toInt(), 0);
    EXPECT_TRUE(visible(QStringLiteral("updateDialog")));

    // The guarded pointer is taken while the dialog exists and turns null when the item is
    // destroyed. This tells a deleted dialog from one that is merely hidden.
    QPointer<QQuickItem> dialog = harness.find(QStringLiteral("updateDialog"));
    EXPECT_TRUE(harness.click(QStringLiteral("updateDialogCancel")));
    harness.settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateDialogViewTest, DownloadingShowsProgressWithOnlyTheDisabledUpgradeButtonThenTheFailureSnackBar)
{
    UpdateInfo info;
    // A Windows address in the manifest is used as it stands, so the file name here need not be
    // Marlowfen.exe.
    info.cn_url_win = server.filesUrl(QStringLiteral("/download/Marlowfen_Setup.exe"));
    server.on(QStringLiteral("/download/Marlowfen_Setup.exe"),
              sequence({StandinReply::headersThenStall(6 * 1024 * 1024)}));
    UpdateDialogState* state = open(info, false);
    ASSERT_NE(state, nullptr);

    EXPECT_TRUE(harness.click(QStringLiteral("updateDialogUpgrade")));
    // Nothing settles between the click and these checks: the state and the items bound to it
    // change within the click itself. No body data arrives, so the percentage stays at 0.
    EXPECT_TRUE(state->downloading());
    EXPECT_FALSE(visible(QStringLiteral("updateDialogCancel")));
    EXPECT_FALSE(visible(QStringLiteral("updateDialogDescription")));
    EXPECT_TRUE(visible(QStringLiteral("updateDialogProgressBlock")));
    EXPECT_FALSE(harness.find(QStringLiteral("updateDialogUpgrade"))->isEnabled());
    EXPECT_EQ(harness.find(QStringLiteral("updateDialogDownloading"))->property("text").toString(),
              QStringLiteral("正在下载，请稍候..."));
    EXPECT_EQ(harness.find(QStringLiteral("updateDialogPercent"))->property("text").toString(), QStringLiteral("0%"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("update-dialog-downloading")).isEmpty());

    // Both attempts stall until the receive limit runs out.
    for (int attempt = 1; attempt <= UpdateInstaller::kAttempts; ++attempt) {
        // The clock may move only after this attempt's request has arrived. Settling first lets
        // the app notice that the request went out, so that the receive limit is the one running.
        // Advancing too early would leave the new attempt with its full waiting time and the loop
        // would not end the download.
        ASSERT_TRUE(server.waitForRequests(attempt));
        harness.settle();
        clock.advance(UpdateInstaller::kReceiveTimeoutMs);
    }
    harness.settle();
    EXPECT_FALSE(state->downloading());
    EXPECT_TRUE(visible(QStringLiteral("updateDialogCancel")));
    EXPECT_TRUE(visible(QStringLiteral("updateDialogSnackBar")));
    EXPECT_EQ(harness.find(QStringLiteral("updateDialogSnackBarText"))->property("text").toString(),
              QStringLiteral("下载失败，请重试"));
    EXPECT_FALSE(harness.grabTo(QStringLiteral("update-dialog-failed")).isEmpty());
    EXPECT_FALSE(platform.startedAnything());
}

} // namespace
