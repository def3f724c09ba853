#include "features/main/app_wiring.h"
#include "features/mine/basic_db.h"
#include "features/mine/birthday_wheel_state.h"
#include "features/mine/edit_user_info_state.h"

#include "core/storage/app_prefs.h"
#include "core/widgets/app_toast.h"
#include "features/contacts/user_dao.h"

#include "support/account_fixture.h"
#include "support/qml_harness.h"
#include "support/standin_server.h"

#include <QQuickItem>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// The editor inside a pane navigator of its own (the pickers stack above it), over the shipped basic data in
// the test's folder and a stand-in server that knows alice.
struct ProfileEditorViewTest : ::testing::Test {
    // Must stay declared before `basic`, whose initializer asks it for the data folder; members
    // are initialized in declaration order.
    AccountFixture account;
    StandinServer server;
    BasicDb basic{BasicDb::Sources{.folder = account.dataPath()}};
    std::unique_ptr<QmlHarness> harness;
    // The body served for a load request. A test can replace it, or clear it to make the server
    // drop the connection. Weight and profession are left out on purpose of the checks on unset
    // rows.
    QByteArray record = R"({"username":"alice","nickname":"Alice","sex":2,"born":"1999-12-31","level":4,)"
                        R"("height":"168cm","country":1,"now_address":"Harbour Road 1"})";

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        account.setAccount("alice");
        server.onServlet("user", [this](const StandinRequest& r) {
            // Load requests are recognised by the query's `type`. Whatever else reaches this
            // servlet, including the save, which carries its type in the form, gets a plain
            // success.
            if (r.queryValue("type") == "getUserFromWeb")
                return record.isEmpty() ? StandinReply::drop() : StandinReply::json(record);
            return StandinReply::json(R"({"result":"true"})");
        });
    }
    void TearDown() override
    {
        // The page holds a pointer to `basic` through the wiring, so it is destroyed before the
        // databases are closed.
        harness.reset();
        runVoidTask(basic.close());
        runVoidTask(UserDao::instance().close());
    }

    QQuickItem* load(QSize window = QSize(450, 1400))
    {
        harness = std::make_unique<QmlHarness>(window);
        AppWiring wiring;
        // A plain pointer: the fixture keeps ownership and has to outlive the page.
        wiring.profile.basic = &basic;
        AppWiring::install(harness->engine(), wiring);
        QQuickItem* root = harness->loadQml(R"(
import QtQuick
import Marlowfen
DesktopPaneNavigator {
    width: 450
    height: 1400
    child: Component { EditUserInfoPage {} }
})");
        harness->settle();
        return root;
    }
    QQuickItem* item(const QString& name) const { return harness->findInWindow(name); }
    bool shown(const QString& name) const { return QmlHarness::isLaidOut(item(name)); }
    QString textOf(const QString& name) const { return QmlHarness::textOf(item(name)); }
    bool click(const QString& name) { return harness->clickItem(item(name)); }
    void shoot(const QString& name)
    {
        harness->settle();
        EXPECT_FALSE(harness->grabTo(name).isEmpty());
    }
    // Reads the state from the page currently in the window and gives null when there is no such
    // page. The pointer belongs to the page, so fetch it again after a reload.
    EditUserInfoState* editor() const
    {
        QQuickItem* page = item("editUserInfoPage");
        return page ? qvariant_cast<EditUserInfoState*>(page->property("state")) : nullptr;
    }
    bool rowsShown()
    {
        // Takes the wantChildren row as the sign that the record has arrived and the rows are laid
        // out.
        return waitUntil([&] { return shown("editUserInfoValue_wantChildren"); });
    }
    // Turns the named wheel to the entry with that text.
    bool turn(const QString& wheel, const QString& text)
    {
        QQuickItem* found = item(wheel);
        if (!found)
            return false;
        // The match is on the whole entry text, so "2" finds the month 2 and not 12. A missing
        // wheel or entry returns false and leaves the wheel where it was.
        const QStringList entries = found->property("model").toStringList();
        const int at = int(entries.indexOf(text));
        if (at < 0)
            return false;
        // Sets the index directly instead of dragging, so the result does not depend on speed or
        // distance; the wheel's own reactions to the change still run.
        found->setProperty("currentIndex", at);
        harness->settle();
        return true;
    }
    // Pages slide in and out; a tap during the slide goes nowhere.
    bool stackStill()
    {
        // A navigator that cannot be found counts as not yet still, so the wait goes on instead of
        // failing on a null pointer.
        return waitUntil([&] {
            QQuickItem* stack = item("desktopPaneNavigator");
            return stack && !stack->property("busy").toBool();
        });
    }
    QString wheelText(const QString& wheel) const
    {
        QQuickItem* found = item(wheel);
        // An index outside the model gives an empty string, while a wheel that is not there gives
        // "<missing>", so a failed comparison tells the two apart.
        return found ? found->property("model").toStringList().value(found->property("currentIndex").toInt())
                     : QStringLiteral("<missing>");
    }
    // The wheel's entries on screen (its view's delegates).
    QList<QQuickItem*> entriesOf(const QString& wheel) const
    {
        QList<QQuickItem*> entries;
        QQuickItem* found = item(wheel);
        QList<QQuickItem*> todo = found ? found->childItems() : QList<QQuickItem*>();
        // Walks the item tree level by level: the first item is taken off and its children join
        // the end of the queue, so delegates are found however deep the view nests them.
        while (!todo.isEmpty()) {
            QQuickItem* at = todo.takeFirst();
            todo += at->childItems();
            // An item without a `modelData` property returns an invalid QVariant, which separates
            // delegates from the view's inner items. Hidden delegates are left out.
            if (at->property("modelData").isValid() && at->isVisible())
                entries << at;
        }
        return entries;
    }
    // The wheel's entries drawn off its centre line, as "text@offset" (empty when all are centred).
    QStringList offCentre(const QString& wheel) const
    {
        QQuickItem* found = item(wheel);
        if (!found)
            return {QStringLiteral("<missing>")};
        QStringList off;
        for (QQuickItem* at : entriesOf(wheel)) {
            // Maps the middle of the entry into the wheel's coordinates and subtracts the wheel's
            // middle. In a wheel 100 wide, an entry whose middle falls at 60 gives 10 and is
            // listed as "text@10". Only the horizontal position counts.
            const qreal centre = at->mapToItem(found, QPointF(at->width() / 2, 0)).x() - found->width() / 2;
            // Up to 2 pixels either way are accepted, which leaves room for rounding.
            if (std::abs(centre) > 2)
                off << at->property("text").toString() + u'@' + QString::number(centre);
        }
        return off;
    }
};

} // namespace

TEST_F(ProfileEditorViewTest, RowsChangeThroughWheelsDialogsAndPickersAndSaveSendsThem)
{
    ASSERT_NE(load(), nullptr);
    ASSERT_TRUE(rowsShown());
    EXPECT_EQ(textOf("editUserInfoTitle"), "Edit Profile");
    EXPECT_EQ(textOf("editUserInfoValue_nickname"), "Alice");
    EXPECT_EQ(textOf("editUserInfoValue_level"), "4");
    EXPECT_EQ(textOf("editUserInfoValue_sex"), "女");
    EXPECT_EQ(textOf("editUserInfoValue_country"), "中国");
    // The record has no weight and no profession: the first shows as zero with its unit, the
    // second as the placeholder.
    EXPECT_EQ(textOf("editUserInfoValue_weight"), "0kg");
    EXPECT_EQ(textOf("editUserInfoValue_profession"), BasicDb::placeholder());
    // The level is shown but cannot be edited, so its row must not take a tap.
    EXPECT_FALSE(item("editUserInfoRow_level")->isEnabled());
    shoot("profile-editor-rows");

    // The option wheel opens on the current name; OK takes the entry in the middle.
    ASSERT_TRUE(click("editUserInfoRow_sex"));
    ASSERT_TRUE(waitUntil([&] { return shown("wheelSheetWheel"); }));
    EXPECT_EQ(textOf("wheelSheetTitle"), "Sex");
    EXPECT_EQ(wheelText("wheelSheetWheel"), "女");
    ASSERT_TRUE(turn("wheelSheetWheel", "男"));
    shoot("profile-editor-sex-wheel");
    ASSERT_TRUE(click("wheelSheetOk"));
    // The row changes after the sheet's OK has been handled, so the new text is awaited.
    ASSERT_TRUE(waitUntil([&] { return textOf("editUserInfoValue_sex") == "男"; }));

    // The birth-date wheel clamps the day when the month turns to February.
    ASSERT_TRUE(click("editUserInfoRow_born"));
    ASSERT_TRUE(waitUntil([&] { return shown("birthdayDays"); }));
    EXPECT_EQ(wheelText("birthdayYears"), "1999");
    EXPECT_EQ(wheelText("birthdayDays"), "31");
    ASSERT_TRUE(turn("birthdayMonths", "2"));
    // February 1999 has 28 days, so the 31 that was selected has to fall back to the last day
    // there is.
    ASSERT_TRUE(waitUntil([&] { return wheelText("birthdayDays") == "28"; }))
        << wheelText("birthdayDays").toStdString();
    // The year goes first: 29 joins the day wheel only when February belongs to a leap year such
    // as 2024, and turning to it earlier would find no entry.
    ASSERT_TRUE(turn("birthdayYears", "2024"));
    ASSERT_TRUE(turn("birthdayDays", "29"));
    shoot("profile-editor-birthday-wheel");
    ASSERT_TRUE(click("birthdaySheetOk"));
    ASSERT_TRUE(waitUntil([&] { return textOf("editUserInfoValue_born") == "2024-02-29"; }));

    // The address dialog trims its answer.
    ASSERT_TRUE(click("editUserInfoRow_bornAddress"));
    ASSERT_TRUE(waitUntil([&] { return shown("textInputField"); }));
    ASSERT_TRUE(harness->typeText("textInputField", "  Mill Lane 7 "));
    shoot("profile-editor-address-dialog");
    ASSERT_TRUE(click("textInputConfirm"));
    ASSERT_TRUE(waitUntil([&] { return textOf("editUserInfoValue_bornAddress") == "Mill Lane 7"; }));

    // The profession picker: a subcategory, one item ticked, OK closes both pages.
    ASSERT_TRUE(click("editUserInfoRow_profession"));
    ASSERT_TRUE(waitUntil([&] { return shown("functionSelectSub_1"); }));
    // The entry is laid out before the page has stopped sliding, and a tap in that time would be
    // lost.
    ASSERT_TRUE(stackStill());
    EXPECT_EQ(textOf("functionSelectTitle"), "Select Function");
    EXPECT_TRUE(shown("functionSelectHeader_0"));
    shoot("profile-editor-function-select");
    ASSERT_TRUE(click("functionSelectSub_1"));
    ASSERT_TRUE(waitUntil([&] { return shown("functionSubSelectItem_1"); }));
    ASSERT_TRUE(stackStill());
    ASSERT_TRUE(click("functionSubSelectItem_1"));
    // The limit is one item, so this second tap has to be refused with a toast, and the first
    // choice stays ticked.
    ASSERT_TRUE(click("functionSubSelectItem_0"));
    ASSERT_TRUE(waitUntil([&] { return AppToast::instance().current() != nullptr; }));
    EXPECT_EQ(AppToast::instance().current()->property("message").toString(),
              "You can only select a maximum of 1 options!");
    EXPECT_TRUE(item("functionSubSelectTick_1")->property("checked").toBool());
    EXPECT_FALSE(item("functionSubSelectTick_0")->property("checked").toBool());
    shoot("profile-editor-function-sub-select");
    ASSERT_TRUE(click("functionSubSelectOk"));
    ASSERT_TRUE(waitUntil([&] { return textOf("editUserInfoValue_profession") == "后端工程师"; }))
        << textOf("editUserInfoValue_profession").toStdString();
    // The text can change while the picker pages are still leaving, so both their absence and a
    // resting navigator are awaited before the editor is used again.
    ASSERT_TRUE(waitUntil([&] { return !shown("functionSelectPage"); }));
    ASSERT_TRUE(stackStill());
    // The row shows a name, but the profile holds the number; 4 is also what the save is expected
    // to send.
    EXPECT_EQ(editor()->info().profession, 4);

    // Save sends the changes and closes the page.
    QVariant result = QStringLiteral("<open>");
    // Fetched before the tap, since saving asks for the page to be closed and a later lookup might
    // not find it.
    EditUserInfoState* state = editor();
    QObject::connect(state, &EditUserInfoState::closeRequested, [&](bool saved) { result = saved; });
    shoot("profile-editor-changed");
    ASSERT_TRUE(click("editUserInfoSave"));
    ASSERT_TRUE(waitUntil([&] { return result == QVariant(true); }));
    const nlohmann::ordered_json stored = nlohmann::ordered_json::parse(AppPrefs::userJson().toStdString());
    EXPECT_EQ(stored.value("born", ""), "2024-02-29");
    // The wheel's 男 is stored as 1; the record started with 2, shown as 女.
    EXPECT_EQ(stored.value("sex", 0), 1);
    QString sent;
    // Goes through all requests because loads are recorded too; should there be several saves, the
    // last one is kept.
    for (const StandinRequest& r : server.requests()) {
        if (r.formValue("type") == "saveUserToWeb")
            sent = r.formValue("jsonStr");
    }
    // The payload has § directly before the colon, so it is searched as raw text and not parsed as
    // JSON.
    EXPECT_TRUE(sent.contains("born_address§:Mill Lane 7")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("profession§:4")) << sent.toStdString();
}

// Escape closes the option wheel, the birth-date wheel and the text dialog, and each row keeps its value.
TEST_F(ProfileEditorViewTest, EscapeClosesEachSheetAndDialogAndKeepsTheRow)
{
    ASSERT_NE(load(), nullptr);
    ASSERT_TRUE(rowsShown());
    // Pairs a row with an item that exists on screen while its sheet or dialog is open, so one
    // loop can cover all three kinds.
    const struct {
        const char* row;
        const char* shown; // an item of the sheet or dialog
    } cases[] = {
        {"sex", "wheelSheetWheel"},
        {"born", "birthdayDays"},
        {"bornAddress", "textInputField"},
    };
    for (const auto& c : cases) {
        const QString row = QString::fromLatin1(c.row);
        // Taken from the row itself, so the comparison also works for the birth address, which the
        // record does not set.
        const QString before = textOf("editUserInfoValue_" + row);
        ASSERT_TRUE(click("editUserInfoRow_" + row)) << c.row;
        ASSERT_TRUE(waitUntil([&] { return shown(c.shown); })) << c.shown;
        // Sent to the window and not to an item, so the open sheet or dialog must have the
        // keyboard focus for it to close.
        QTest::keyClick(harness->window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !shown(c.shown); })) << c.shown;
        harness->settle();
        EXPECT_EQ(textOf("editUserInfoValue_" + row), before) << c.row;
    }
}

TEST_F(ProfileEditorViewTest, AFailedLoadShowsItsTextAndOffersNoSave)
{
    // An empty record makes the server drop the connection, so the editor faces a failed request
    // and not a reply with empty fields.
    record.clear();
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown("editUserInfoError"); }));
    EXPECT_FALSE(textOf("editUserInfoError").isEmpty());
    // The button is still there but disabled: without a loaded profile there is nothing that may
    // be sent.
    EXPECT_FALSE(item("editUserInfoSave")->isEnabled());
    EXPECT_FALSE(shown("editUserInfoRows"));
    shoot("profile-editor-load-failed");
}

TEST_F(ProfileEditorViewTest, APlaceholderOnTheBirthWheelIsRefusedWithAToast)
{
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown("editUserInfoValue_born"); }));
    ASSERT_TRUE(click("editUserInfoRow_born"));
    ASSERT_TRUE(waitUntil([&] { return shown("birthdayYears"); }));
    // The placeholder is a regular entry of the year wheel, so it can be chosen and is turned down
    // when OK is tapped.
    ASSERT_TRUE(turn("birthdayYears", BasicDb::placeholder()));
    ASSERT_TRUE(click("birthdaySheetOk"));
    ASSERT_TRUE(waitUntil([&] { return AppToast::instance().current() != nullptr; }));
    EXPECT_EQ(AppToast::instance().current()->property("message").toString(), "Select a valid year");
    // A refusal keeps the sheet open for another choice, and Cancel afterwards leaves the date
    // that was loaded.
    EXPECT_TRUE(shown("birthdayYears"));
    shoot("profile-editor-birthday-refused");
    ASSERT_TRUE(click("birthdaySheetCancel"));
    harness->settle();
    EXPECT_EQ(textOf("editUserInfoValue_born"), "1999-12-31");
}

TEST_F(ProfileEditorViewTest, TheBirthWheelOpensOnItsFallbackWithEveryEntryCentred)
{
    // Without a "born" field the wheels have no date to open on and fall back to 4 May 2000.
    record = R"({"username":"alice","nickname":"Alice","sex":2,"level":4})";
    ASSERT_NE(load(QSize(450, 845)), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown("editUserInfoValue_born"); }));
    ASSERT_TRUE(click("editUserInfoRow_born"));
    ASSERT_TRUE(waitUntil([&] { return shown("birthdayDays"); }));
    harness->settle();
    EXPECT_EQ(wheelText("birthdayYears"), "2000");
    EXPECT_EQ(wheelText("birthdayMonths"), "5");
    EXPECT_EQ(wheelText("birthdayDays"), "4");
    for (const char* wheel : {"birthdayYears", "birthdayMonths", "birthdayDays"})
        EXPECT_EQ(offCentre(wheel).join(u' ').toStdString(), "") << wheel;
    shoot("profile-editor-birthday-fallback");

    // A tap on an entry two below the middle turns the wheel to it.
    QQuickItem* entry = nullptr;
    // Searches the entries on screen by value; 2002 lies two places from the selected 2000 and
    // must be visible to be tapped.
    for (QQuickItem* at : entriesOf("birthdayYears")) {
        if (at->property("modelData").toString() == "2002")
            entry = at;
    }
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(harness->clickItem(entry));
    ASSERT_TRUE(waitUntil([&] { return wheelText("birthdayYears") == "2002"; }))
        << wheelText("birthdayYears").toStdString();
    // The index can already be right while the wheel is still moving, so it comes to rest before
    // the positions are measured again.
    harness->settle();
    EXPECT_EQ(offCentre("birthdayYears").join(u' ').toStdString(), "");
    shoot("profile-editor-birthday-tapped");
}
