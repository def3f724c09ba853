// The chat store on a file of 200,000 messages in 2,000 conversations: the newest-100 read of one
// conversation and the conversation list, each through the asynchronous database layer (worker trip and
// reading the rows into messages included); opening one conversation on the chat page (read, filter, bubble rows);
// one changed conversation in the 2,000-row list model. Real time: the work is on the database worker, not the
// calling thread.
#include "core/storage/database_factory.h"
#include "features/chat/chat_msg_dao.h"
#include "features/chat/chat_page_state.h"
#include "features/chat/conversation_list_model.h"

#include "support/bench_account.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kConversations = 2000;
constexpr int kMessages = 200'000;

struct Fixture {
    BenchAccount account{QStringLiteral("alice")};
    ChatMsgDao dao;

    Fixture()
    {
        QCoro::waitFor(dao.open());
        QList<ChatMessage> batch;
        for (int i = 0; i < kMessages; ++i) {
            ChatMessage m;
            m.messageId = QString::number(1'700'000'000'000LL + i);
            m.chatName = QStringLiteral("peer%1").arg(i % kConversations);
            m.sender = i % 3 == 0 ? QStringLiteral("alice") : m.chatName;
            m.nickname = QStringLiteral("Peer %1").arg(i % kConversations);
            m.msgType = 1;
            m.msg = QStringLiteral("message number %1 with some ordinary text in it").arg(i);
            m.inOrOut = i % 3 == 0 ? 1 : 0;
            m.state = (i % 50 == 1) ? 1 : (m.inOrOut ? 1 : 0);
            m.createTime = 1'700'000'000'000LL + i * 1000LL;
            batch << m;
            if (batch.size() == 5000) {
                QCoro::waitFor(dao.saveChatMsgs(batch));
                batch.clear();
            }
        }
        Database db = QCoro::waitFor(Database::open(dao.fileName()));
        QCoro::waitFor(db.execute(QStringLiteral("ANALYZE")));
        QCoro::waitFor(db.close());
    }
};

Fixture& fixture()
{
    static auto* f = new Fixture;
    return *f;
}

void BM_NewestHundredOfOneConversation(benchmark::State& state)
{
    ChatMsgDao& dao = fixture().dao;
    int i = 0;
    for (auto _ : state) {
        const QString chat = QStringLiteral("peer%1").arg((i++ * 7) % kConversations);
        const QList<ChatMessage> page = QCoro::waitFor(dao.getMessages(chat));
        benchmark::DoNotOptimize(page.size());
        if (page.size() != 100)
            state.SkipWithError("wrong page size");
    }
}
BENCHMARK(BM_NewestHundredOfOneConversation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConversationList(benchmark::State& state)
{
    ChatMsgDao& dao = fixture().dao;
    for (auto _ : state) {
        const QList<Conversation> list = QCoro::waitFor(dao.getConversations());
        benchmark::DoNotOptimize(list.size());
        if (list.size() != kConversations)
            state.SkipWithError("wrong list size");
    }
}
BENCHMARK(BM_ConversationList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenOneConversationOnTheChatPage(benchmark::State& state)
{
    ChatMsgDao& dao = fixture().dao;
    ChatPageServices services;
    services.messagesOf = [&dao](QString chatName) { return dao.getMessages(chatName); };
    int i = 0;
    for (auto _ : state) {
        ChatPageState page(services, QStringLiteral("peer%1").arg((i++ * 7) % kConversations), QString());
        QCoro::waitFor(page.load());
        // Every row drawn once, as the view asks for them.
        MessageListModel* rows = page.messages();
        for (int row = 0; row < rows->count(); ++row)
            benchmark::DoNotOptimize(rows->data(rows->index(row), MessageListModel::TimeTextRole));
        if (rows->count() != 100)
            state.SkipWithError("wrong page size");
    }
}
BENCHMARK(BM_OpenOneConversationOnTheChatPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneChangedConversationInTheList(benchmark::State& state)
{
    const QList<Conversation> list = QCoro::waitFor(fixture().dao.getConversations());
    ConversationListModel model;
    model.setConversations(list);
    QList<Conversation> next = list;
    int i = 0;
    for (auto _ : state) {
        // News in one conversation: it moves to the top with its new count.
        const qsizetype at = (i++ * 13) % next.size();
        Conversation changed = next.takeAt(at);
        ++changed.unread;
        next.prepend(changed);
        model.setConversations(next);
        benchmark::DoNotOptimize(model.count());
    }
}
BENCHMARK(BM_OneChangedConversationInTheList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
