// A contact sync of 2,000 friends and 300 rooms against the stand-in community with a warm member cache: the store
// replace alone (one transaction on the database worker) and the whole sync (both queries, the replace, the
// profile look-ups from memory, reading the rows back and grouping them). Real time: the work is spread over the
// worker, the stand-in and the event loop.
#include "features/contacts/contact_api.h"
#include "features/contacts/contact_controller.h"
#include "features/contacts/contact_dao.h"

#include "support/account_fixture.h"
#include "support/standin_community.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kFriends = 2000;
constexpr int kRooms = 300;

struct Fixture {
    AccountFixture account;
    StandinServer server;
    StandinCommunity community;
    ContactController controller;
    QList<Room> rooms;
    QList<Friend> friends;

    Fixture()
    {
        account.setAccount(QStringLiteral("alice"));
        runVoidTask(AppPrefs::setValue(QString::fromLatin1(AppPrefs::kServerHost), server.host()));
        for (int i = 0; i < kFriends; ++i) {
            const QString name = QStringLiteral("member%1").arg(i);
            community.addMember(name, QStringLiteral("Member %1").arg(i), QStringLiteral("/a/%1.jpg").arg(name));
            community.addFriend({QStringLiteral("alice"), name, i % 2 ? QString() : QStringLiteral("Friend %1").arg(i),
                                 QStringLiteral("f%1").arg(i)});
        }
        for (int i = 0; i < kRooms; ++i) {
            const QString name = QStringLiteral("room%1").arg(i);
            community.addRoom(
                {name,
                 QStringLiteral("Room %1").arg(i),
                 name + (i % 3 ? QStringLiteral("@group.localhost") : QStringLiteral("@center.localhost")),
                 {QStringLiteral("alice"), QStringLiteral("member1")}});
        }
        community.serve(server);
        runVoidTask(ContactDao::instance().open());
        // Warms the member cache: every profile is in memory afterwards.
        runVoidTask(controller.syncFromServer(), 120000);
        rooms =
            ContactApi::readRooms(nlohmann::ordered_json::parse(community.roomsAnswer("alice").toStdString()), "alice");
        friends = ContactApi::readFriends(nlohmann::ordered_json::parse(community.friendsAnswer("alice").toStdString()),
                                          "alice");
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void BM_StoreReplace(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!runVoidTask(ContactDao::instance().replaceAll(QStringLiteral("alice"), f.rooms, f.friends), 60000))
            state.SkipWithError("replace did not end");
    }
}
BENCHMARK(BM_StoreReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeSync(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!runVoidTask(f.controller.syncFromServer(), 60000) || !f.controller.error().isEmpty())
            state.SkipWithError("sync failed");
    }
    if (f.controller.groups().value(2).entries.size() != kFriends)
        state.SkipWithError("wrong friend count");
}
BENCHMARK(BM_WholeSync)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
