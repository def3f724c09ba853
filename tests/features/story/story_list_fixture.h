/*
 * Sets up a story controller with its upload queue and prefetcher, and hands out through
 * services() the functions a story list calls. The constructor stores the account, the server host
 * and the support folder first and builds the controller last. Tests steer the fakes through the
 * public fields, which the lambdas read when they are called, and afterwards look at what was
 * recorded. The lambdas hold a pointer to the fixture, so it must outlive the services it gave out
 * and must not be moved.
 */
#pragma once

#include "core/storage/app_prefs.h"
#include "core/utils/app_folders.h"
#include "features/contacts/user_dao.h"
#include "features/story/story_controller.h"
#include "features/story/story_dao.h"
#include "features/story/story_image_prefetcher.h"
#include "features/story/story_list_services.h"
#include "features/story/story_pending_dao.h"
#include "features/story/story_upload_queue.h"

#include "support/account_fixture.h"
#include "support/fake_clock.h"
#include "support/pause_gate.h"
#include "support/standin_server.h"
#include "support/standin_story_model.h"
#include "support/kept_fake.h"

#include <QStringList>
#include <QTemporaryDir>

#include <map>

// The story list over a real story controller: alice signed in, stories served by the stand-in, uploads held at
// a gate, and the permission, contact and chat steps as fakes that record what they were asked.
struct StoryListFixture {
    AccountFixture account;
    FakeClock clock{1'714'600'000'000};
    StandinServer server;
    // Built from server, which therefore has to be declared above it.
    StandinStoryModel storyServer{server};
    QTemporaryDir support;
    PauseGate uploadGate;
    std::unique_ptr<StoryUploadQueue> queue;
    std::unique_ptr<StoryImagePrefetcher> prefetcher;
    std::unique_ptr<StoryController> controller;

    // Answers of the plate checks by key (absent: true); a key in `raising` raises.
    std::map<QString, bool> canSee;
    QStringList raising;
    // One "chatName/username/key" entry per check, noted before the check can raise, so failed
    // checks are listed too.
    QStringList asked;
    QStringList retried;
    QList<User> users;
    QList<Room> rooms;
    QStringList mayNotChat;
    QStringList blocked;
    // Makes the users step raise; the rooms step still answers.
    bool contactsRaise = false;
    // Target, type and body of the shares that went through; one that raised is not in here.
    QList<std::tuple<QString, qint64, QString>> sent;
    bool sendRaises = false;
    PauseGate sendGate;
    // The callback from the latest listenPermissionVersion call. A test calls it to act out a
    // permission change, and only after something has subscribed, since calling an empty
    // std::function throws.
    std::function<void()> permissionChanged;
    std::map<QString, QString> nicknames;

    StoryListFixture()
    {
        account.setAccount("alice");
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        AppFolders::setApplicationSupport(support.path());
        // Every member has a record; its nickname from `nicknames`, else "Nick " and the name.
        server.onServlet("user", [this](const StandinRequest& r) {
            const QString name = r.queryValue("username");
            const auto it = nicknames.find(name);
            const QString nickname = it == nicknames.end() ? "Nick " + name : it->second;
            return StandinReply::json(QByteArray::fromStdString(
                nlohmann::ordered_json{{"username", name.toStdString()}, {"nickname", nickname.toStdString()}}.dump()));
        });
        StoryUploadQueueDeps deps;
        deps.hasNetwork = [](QString) -> QCoro::Task<bool> { co_return true; };
        // An upload does not finish while the gate is shut, which lets a test look at a story
        // still in the queue. Past the gate the answer's result is the text "false", not a
        // boolean.
        deps.upload = keptFake([this](StoryUpload) -> QCoro::Task<nlohmann::ordered_json> {
            co_await uploadGate.pass();
            co_return nlohmann::ordered_json{{"result", "false"}};
        });
        queue = std::make_unique<StoryUploadQueue>(std::move(deps));
        // Loading ahead ends at once and fetches nothing, so it adds no requests to the server.
        prefetcher = std::make_unique<StoryImagePrefetcher>(
            StoryPrefetchDeps{.fetch = [](QString) -> QCoro::Task<> { co_return; }, .online = [] { return true; }});
        // The controller gets plain pointers; the queue and the prefetcher stay owned by the
        // fixture and must live longer than it.
        controller = std::make_unique<StoryController>(StoryControllerDeps{queue.get(), prefetcher.get()});
    }
    // The controller goes before the queue it points to, and both go before the stores are closed.
    // The DAOs are shared instances that outlive the fixture, so they are closed here for the next
    // test. The support folder is reset while its temporary directory still exists, because
    // members are destroyed after this body.
    ~StoryListFixture()
    {
        controller.reset();
        queue.reset();
        runVoidTask(StoryDao::instance().close());
        runVoidTask(UserDao::instance().close());
        AppFolders::setApplicationSupport({});
    }

    StoryListServices services()
    {
        StoryListServices s;
        s.controller = [this] { return controller.get(); };
        s.username = [] { return AppPrefs::username(); };
        s.canSee = keptFake([this](QString chatName, QString username, QString key) -> QCoro::Task<bool> {
            asked << chatName + "/" + username + "/" + key;
            if (raising.contains(key))
                throw std::runtime_error("check failed");
            // Uses find because canSee[key] would add a missing key as false and so turn the
            // default yes into a no.
            const auto it = canSee.find(key);
            co_return it == canSee.end() || it->second;
        });
        // Keeps only the last callback and ignores the receiver. The default-made connection is
        // not a live one, so disconnecting it does not stop permissionChanged from being called.
        s.listenPermissionVersion = [this](QObject*, std::function<void()> onChange) {
            permissionChanged = std::move(onChange);
            return QMetaObject::Connection();
        };
        s.retryNow = keptFake([this](QString pendingId) -> QCoro::Task<> {
            retried << pendingId;
            co_return;
        });
        s.users = keptFake([this]() -> QCoro::Task<QList<User>> {
            if (contactsRaise)
                throw std::runtime_error("store closed");
            // Answers with a copy, so later edits to users do not alter a list already given out.
            co_return QList<User>(users);
        });
        s.rooms = keptFake([this](QString) -> QCoro::Task<QList<Room>> { co_return QList<Room>(rooms); });
        s.canChat = keptFake([this](QString name) -> QCoro::Task<bool> { co_return !mayNotChat.contains(name); });
        s.isBlocked = [this](QString name) { return blocked.contains(name); };
        s.sendShare = keptFake([this](QString target, qint64 type, QString body) -> QCoro::Task<> {
            // The flag is read after the gate, so a test can let a share wait and only then decide
            // that it fails. The share is recorded last, when nothing can stop it any more.
            co_await sendGate.pass();
            if (sendRaises)
                throw std::runtime_error("xmpp down");
            sent << std::make_tuple(target, type, body);
        });
        return s;
    }

    void serverStory(const QString& user, const QString& time, const QString& content,
                     const QString& photos = QString())
    {
        storyServer.addStory({.username = user, .content = content, .storyTime = time, .photos = photos});
    }
    // Puts a story straight into the pending store without going through the upload queue. Its
    // time in 2099 makes it newer than stories dated in the present, and the returned item carries
    // the id given by the insert.
    StoryPendingItem queued(const QString& pendingId, const QString& content, QStringList images = {})
    {
        StoryPendingItem item;
        item.pendingId = pendingId;
        item.username = "alice";
        item.content = content;
        item.storyTime = "20990101000000";
        item.images = std::move(images);
        item.id = *runTask(StoryPendingDao::instance().insert(item));
        return item;
    }
    bool load(const QString& user) { return runVoidTask(controller->load(user)); }
    QStringList contents() const
    {
        QStringList out;
        for (const StoryItem& s : controller->stories())
            out << s.content;
        return out;
    }
};
