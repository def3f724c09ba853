// The room information page of a room of 500 members whose records are cached locally: from load() to the member
// grid's 500 entries, with the app's own services (the room from contact.db, each member through the avatar
// service). "Cold": the records only in user.db (a fresh room of 500 other members each time); "warm": the same
// room again, its records in memory. The server's room list answers at once without a network; nothing else is
// asked of a server. Real time: the reads run on the database worker.
#include "features/contacts/contact_dao.h"
#include "features/contacts/user_dao.h"
#include "features/room_info/room_info_page_state.h"

#include "support/bench_account.h"

#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

namespace {

constexpr int kMembers = 500;
constexpr int kColdRooms = 12;
const QString kOwner = QStringLiteral("bench");

Room roomNumber(int n)
{
    QStringList members{kOwner};
    for (int i = 1; i < kMembers; ++i)
        members << QStringLiteral("m%1_%2").arg(n).arg(i);
    Room r;
    r.roomName = QStringLiteral("hall%1").arg(n);
    r.chatType = 1;
    r.roomJid = r.roomName + QStringLiteral("@group.localhost");
    r.nickname = QStringLiteral("Hall %1").arg(n);
    r.members = members.join(QLatin1Char(','));
    r.manager = kOwner;
    r.whos = kOwner;
    return r;
}

struct Fixture {
    BenchAccount account{kOwner};
    QList<Room> rooms;

    Fixture()
    {
        QCoro::waitFor(ContactDao::instance().open());
        QCoro::waitFor(UserDao::instance().open());
        for (int n = 0; n <= kColdRooms; ++n) {
            rooms << roomNumber(n);
            QCoro::waitFor(ContactDao::instance().saveRoom(rooms.last()));
            for (const QString& name : rooms.last().memberNames()) {
                User u;
                u.username = name;
                u.nickname = QStringLiteral("Member ") + name;
                u.avatar = QStringLiteral("avatar/") + name + QStringLiteral(".jpg");
                QCoro::waitFor(UserDao::instance().saveUser(u));
            }
        }
    }

    // The page's own services, but the server's room list is the stored room and there is no sync.
    RoomInfoServices services(const Room& room) const
    {
        RoomInfoServices s = RoomInfoServices::forApp();
        s.serverRooms = [room]() -> QCoro::Task<QList<Room>> { co_return QList<Room>{room}; };
        s.fullSync = []() -> QCoro::Task<> { co_return; };
        return s;
    }

    bool gridReady(const Room& room) const
    {
        RoomInfoPageState page(services(room));
        page.setChatName(room.roomJid);
        QCoro::waitFor(page.load());
        return page.members().size() == kMembers && page.users().size() == kMembers;
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void BM_RoomGridReadyCold(benchmark::State& state)
{
    Fixture& f = fixture();
    int next = 1;
    for (auto _ : state) {
        if (next > kColdRooms) {
            state.SkipWithError("more iterations than fresh rooms");
            break;
        }
        if (!f.gridReady(f.rooms[next++]))
            state.SkipWithError("the grid is not complete");
    }
}
BENCHMARK(BM_RoomGridReadyCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kColdRooms);

void BM_RoomGridReadyWarm(benchmark::State& state)
{
    Fixture& f = fixture();
    f.gridReady(f.rooms[0]);
    for (auto _ : state) {
        if (!f.gridReady(f.rooms[0]))
            state.SkipWithError("the grid is not complete");
    }
}
BENCHMARK(BM_RoomGridReadyWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
