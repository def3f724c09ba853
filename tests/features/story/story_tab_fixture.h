#pragma once

#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"
#include "core/utils/tv_json.h"
#include "features/contacts/user_dao.h"
#include "features/mine/basic_db.h"
#include "features/story/story_controller.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_page_services.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_upload_queue.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"
#include "support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <nlohmann/json.hpp>

// The story pages' world: alice signed in, a stand-in server with her profile and stories, the app-wide story
// controller of the test (its queue never runs by itself) and the shipped basic data in the test's folder.
struct StoryTabFixture : ::testing::Test {
    using json = nlohmann::ordered_json;

    AccountFixture account;
    FakeClock clock{1'714'600'000'000};
    StandinServer server;
    // Takes the server by reference, so it has to be declared after it: members are built in this
    // order and destroyed in reverse.
    StandinStoryModel stories{server};
    QTemporaryDir support;
    std::map<QString, json> records;
    // When set, answers getUserFromWeb instead of the records.
    std::optional<StandinReply> profileReply;
    // One entry for each saveUserToWeb request, oldest first, so an empty list proves that nothing
    // was sent.
    QList<json> savedProfiles;
    std::unique_ptr<StoryUploadQueue> queue;
    std::unique_ptr<StoryImagePrefetcher> prefetcher;
    std::unique_ptr<StoryController> controller;
    std::unique_ptr<BasicDb> basic;

    // A failed assertion here skips the test body, but TearDown still runs and may meet members
    // that were not yet made.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(support.isValid());
        ASSERT_TRUE(runVoidTask(AppPrefs::setLanguage("en")));
        account.setAccount("alice");
        ASSERT_TRUE(runVoidTask(AppPrefs::setServerHost(server.host())));
        AppFolders::setApplicationSupport(support.path());
        records["alice"] = {{"username", "alice"},    {"nickname", "Alice"}, {"score", 12},  {"level", 3}, {"sex", 2},
                            {"intro", "I tend bees"}, {"my_goal", "A hive"}, {"country", 1}, {"city", 310}};
        records["bob"] = {{"username", "bob"}, {"nickname", "Bob"}, {"score", 7}, {"intro", "bob's intro"}};
        server.onServlet("user", [this](const StandinRequest& r) {
            // The type is taken from the query, and from the form when the query has none, so both
            // kinds of request reach the same branches.
            const QString type = r.queryValue("type").isEmpty() ? r.formValue("type") : r.queryValue("type");
            if (type == "getUserFromWeb") {
                // Read at request time: a test can set or reset the reply between two loads
                // without registering the servlet again.
                if (profileReply)
                    return *profileReply;
                const auto it = records.find(r.queryValue("username"));
                // An unknown username gets an empty JSON array with a normal status, not an error.
                return StandinReply::json(it == records.end() ? QByteArray("[]")
                                                              : QByteArray::fromStdString(it->second.dump()));
            }
            if (type == "saveUserToWeb") {
                // Stored before the reply goes out, so a page that has seen the success can rely
                // on the entry being there. The records stay as they were, and a later load still
                // gets the old profile.
                savedProfiles << TvJson::decode(r.formValue("jsonStr"));
                return StandinReply::json(R"({"result":"true"})");
            }
            return StandinReply::withStatus(404);
        });
        StoryUploadQueueDeps deps;
        // Reports no network, which keeps a story from queuedStory() waiting instead of being
        // uploaded.
        deps.hasNetwork = [](QString) -> QCoro::Task<bool> { co_return false; };
        queue = std::make_unique<StoryUploadQueue>(std::move(deps));
        // Claims to be online but fetches nothing, so prefetching adds no picture requests of its
        // own.
        prefetcher = std::make_unique<StoryImagePrefetcher>(
            StoryPrefetchDeps{.fetch = [](QString) -> QCoro::Task<> { co_return; }, .online = [] { return true; }});
        controller = std::make_unique<StoryController>(StoryControllerDeps{queue.get(), prefetcher.get()});
        basic = std::make_unique<BasicDb>(BasicDb::Sources{.folder = account.dataPath()});
    }
    void TearDown() override
    {
        // The controller was given raw pointers to the queue and the prefetcher, so it goes first.
        controller.reset();
        queue.reset();
        if (basic)
            runVoidTask(basic->close());
        // The DAOs are singletons that outlive the test; closing them keeps this account's
        // database from staying open for the next one.
        runVoidTask(StoryDao::instance().close());
        runVoidTask(UserDao::instance().close());
        AppFolders::setApplicationSupport({});
    }

    StoryPageServices services() const
    {
        StoryPageServices s;
        s.controller = controller.get();
        s.basic = basic.get();
        return s;
    }
    // The story list loads the server has answered.
    int storyLoads() const
    {
        // Counts requests received, whatever the answer was. Tests compare the number before and
        // after an action to see whether it reloaded.
        int count = 0;
        for (const StandinRequest& r : server.requests())
            count += r.queryValue("type") == "getStorysFromWeb" ? 1 : 0;
        return count;
    }
    // Waits for the controller's data, not for anything drawn. The user pointer is tested before
    // it is read, as it may be null while loading.
    bool loadedOwn()
    {
        return waitUntil([&] {
            return controller->username() == "alice" && controller->state() == StoryController::StoryPageState::ready &&
                   controller->user() && controller->user()->username == "alice";
        });
    }
    void serverStory(qint64 id, const QString& photos)
    {
        stories.addStory({.storyId = id,
                          .username = "alice",
                          .content = QStringLiteral("server %1").arg(id),
                          .storyTime = QStringLiteral("2024050%1120000").arg(id),
                          .photos = photos});
    }
    // A new story of alice waiting in the upload queue with one local photo.
    void queuedStory(const QString& localPhoto)
    {
        StoryPendingItem item;
        item.pendingId = "p1";
        item.username = "alice";
        item.content = "queued";
        item.storyTime = "20240601000000";
        item.images = {localPhoto};
        // A failed assertion in this helper leaves the helper but not the calling test, which goes
        // on with the failure recorded.
        ASSERT_TRUE(runTask(StoryPendingDao::instance().insert(item)).has_value());
    }
};
