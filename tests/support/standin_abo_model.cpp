#include "support/standin_abo_model.h"

#include "core/utils/tv_json.h"

#include "support/standin_server.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// The order fixes each area's position in bases and scores, and has to match the plural names
// listed in happy().
const char* const kSix[] = {"person", "family", "friend", "help", "money", "hobby"};

// Gives an empty string for a missing key and also for a value that is not a JSON string, so an
// item_id held as a number would read as absent.
QString field(const json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

StandinReply answer(const json& map) { return StandinReply::json(QByteArray::fromStdString(map.dump())); }

StandinReply refused() { return answer(json{{"result", false}}); }

} // namespace

// The handlers capture this object's address, so it must stay alive and in place for as long as
// the server can call them.
StandinAboModel::StandinAboModel(StandinServer& server)
{
    server.onServlet(QStringLiteral("abo"), [this](const StandinRequest& r) { return abo(r); });
    server.onServlet(QStringLiteral("happy"), [this](const StandinRequest& r) { return happy(r); });
}

void StandinAboModel::addNotes(const QString& username, const QString& plate, const QStringList& contents)
{
    QList<Note>& list = m_notes[{username, plate}];
    for (const QString& content : contents) {
        const QString time = QString::number(m_nowMs);
        list.push_back(Note{m_nextId++, content, time, time, time, {}, username});
    }
}

// Looks up with find, so asking for an unknown user or plate gives an empty list without adding an
// entry.
QList<StandinAboModel::Note> StandinAboModel::notes(const QString& username, const QString& plate) const
{
    const auto it = m_notes.find({username, plate});
    return it == m_notes.end() ? QList<Note>() : it->second;
}

// Each test uses up two ids, one for its bases and one for its scores. Meaning and efficiency get
// fixed values here, which a save request replaces afterwards.
void StandinAboModel::addHappyTest(const QString& username, const QStringList& bases, const QStringList& scores,
                                   qint64 timeMs)
{
    HappyTest test;
    test.hbId = m_nextId++;
    test.hvId = m_nextId++;
    test.bases = bases;
    test.scores = scores;
    test.meaning = QStringLiteral("8");
    test.efficiency = QStringLiteral("7");
    test.value = indexOf(bases, scores);
    test.time = QString::number(timeMs);
    m_tests[username].push_back(test);
}

QList<StandinAboModel::HappyTest> StandinAboModel::happyTests(const QString& username) const
{
    const auto it = m_tests.find(username);
    return it == m_tests.end() ? QList<HappyTest>() : it->second;
}

// The sum of base times score over the six areas, divided by 10, with one decimal. Bases 20, 20,
// 20, 15, 15, 10 with every score 8 give 800 / 10 = "80.0". A missing or non-numeric entry counts
// as 0.
QString StandinAboModel::indexOf(const QStringList& bases, const QStringList& scores)
{
    double sum = 0;
    for (qsizetype i = 0; i < 6; ++i)
        sum += bases.value(i).toDouble() * scores.value(i).toDouble();
    return QString::number(sum / 10.0, 'f', 1);
}

StandinReply StandinAboModel::abo(const StandinRequest& r)
{
    if (m_unavailable)
        return StandinReply::withStatus(503);
    // The type may come in the query or in the form body; the query wins when both have one.
    const QString type = r.queryValue(QStringLiteral("type")).isEmpty() ? r.formValue(QStringLiteral("type"))
                                                                        : r.queryValue(QStringLiteral("type"));
    if (type == QLatin1String("getAllAbosFromWeb")) {
        const QList<Note> list = notes(r.queryValue(QStringLiteral("username")), r.queryValue(QStringLiteral("plate")));
        // Pages count from 1, and a missing, zero or negative number becomes 1. With 45 notes and
        // a page size of 20, page 3 covers indexes 40 to 44 and page 4 is empty.
        const qsizetype size = qMax(1, r.queryValue(QStringLiteral("pageSize")).toInt());
        const qsizetype page = qMax(1, r.queryValue(QStringLiteral("page")).toInt());
        // An explicit array, so that a page without notes is sent as [] and not as null.
        json out = json::array();
        const QString username = r.queryValue(QStringLiteral("username"));
        for (qsizetype i = (page - 1) * size; i < qMin(list.size(), page * size); ++i) {
            const Note& n = list[i];
            out.push_back(json{{"item_id", n.itemId},
                               {"number", 1},
                               {"username", username.toStdString()},
                               {"content", n.content.toStdString()},
                               {"create_time", n.createTime.toStdString()},
                               {"edit_time", n.editTime.toStdString()},
                               {"come", n.come.toStdString()},
                               {"token", n.token.toStdString()},
                               {"author", n.author.toStdString()}});
        }
        return answer(out);
    }
    // Placed after the listing, so notes can still be read while changes are being refused.
    if (m_refusePosts)
        return refused();
    const json p = TvJson::decode(r.formValue(QStringLiteral("jsonStr")));
    const QString plate = field(p, "plate");
    const qint64 itemId = field(p, "item_id").toLongLong();
    if (type == QLatin1String("save")) {
        const QString username = field(p, "username");
        QList<Note>& list = m_notes[{username, plate}];
        const QString now = QString::number(m_nowMs);
        // Points into the list, so nothing may be added to or removed from the list between
        // finding the note and building the reply.
        Note* note = nullptr;
        if (field(p, "action") == QLatin1String("Edit")) {
            for (Note& n : list) {
                if (n.itemId == itemId)
                    note = &n;
            }
            // Editing an id that this user and plate do not have is refused rather than turned
            // into a new note.
            if (!note)
                return refused();
        } else {
            // Any action other than "Edit" adds a note. It keeps the creation time the client
            // sent, or takes the current one when that is empty.
            const QString createTime = field(p, "create_time");
            list.push_back(Note{m_nextId++, {}, createTime.isEmpty() ? now : createTime, {}, {}, {}, {}});
            note = &list.back();
            // The author is set only on adding: the editing user when OtherChange is "true",
            // otherwise the owner of the list. A later edit leaves it alone.
            note->author = field(p, "OtherChange") == QLatin1String("true") ? field(p, "edit_user") : username;
        }
        note->content = field(p, "content");
        note->editTime = now;
        note->token = field(p, "token");
        // For other plates the request's "come" is ignored and the note keeps the value it had.
        if (plate == QLatin1String("Results"))
            note->come = field(p, "come");
        return answer(json{{"result", true},
                           {"item_id", note->itemId},
                           {"create_time", note->createTime.toStdString()},
                           {"edit_time", note->editTime.toStdString()}});
    }
    if (type == QLatin1String("delAboFromWebForItemID")) {
        // The request's user name is not used: the id is searched in every user's list for the
        // plate. The shared counter gives each note its own id, so the search can stop at the
        // first list that loses one.
        for (auto& [key, list] : m_notes) {
            if (key.second == plate && list.removeIf([&](const Note& n) { return n.itemId == itemId; }) > 0)
                return answer(json{{"result", true}});
        }
        return refused();
    }
    return StandinReply::withStatus(400, "unknown type");
}

StandinReply StandinAboModel::happy(const StandinRequest& r)
{
    if (m_unavailable)
        return StandinReply::withStatus(503);
    const QString type = r.queryValue(QStringLiteral("type")).isEmpty() ? r.formValue(QStringLiteral("type"))
                                                                        : r.queryValue(QStringLiteral("type"));
    // Builds one column of the reply, with one entry per test in stored order. Two tests with
    // person values 10 and 20 give "10§20". An empty value still takes its place, so the same
    // position in each column belongs to the same test.
    const auto joined = [](const QList<HappyTest>& tests, auto pick) {
        QStringList parts;
        for (const HappyTest& t : tests)
            parts << pick(t);
        return parts.join(QStringLiteral("§")).toStdString();
    };
    // Both requests read the same tests: one gives the bases with hb_ids, the other the scores
    // with hv_ids and the three result columns.
    if (type == QLatin1String("getHappyBaseFromWeb") || type == QLatin1String("getHappyItemsFromWeb")) {
        const QList<HappyTest> tests = happyTests(r.queryValue(QStringLiteral("username")));
        const bool bases = type == QLatin1String("getHappyBaseFromWeb");
        json out{{"result", true}};
        out[bases ? "hb_ids" : "hv_ids"] =
            joined(tests, [&](const HappyTest& t) { return QString::number(bases ? t.hbId : t.hvId); });
        const char* const lists[] = {"persons", "familys", "friends", "helps", "moneys", "hobbys"};
        for (int k = 0; k < 6; ++k)
            out[lists[k]] = joined(tests, [&](const HappyTest& t) { return (bases ? t.bases : t.scores).value(k); });
        if (!bases) {
            out["values"] = joined(tests, [](const HappyTest& t) { return t.value; });
            out["meanings"] = joined(tests, [](const HappyTest& t) { return t.meaning; });
            out["efficiencys"] = joined(tests, [](const HappyTest& t) { return t.efficiency; });
        }
        out["create_times"] = joined(tests, [](const HappyTest& t) { return t.time; });
        out["edit_times"] = joined(tests, [](const HappyTest& t) { return t.time; });
        return answer(out);
    }
    if (type != QLatin1String("save"))
        return StandinReply::withStatus(400, "unknown type");
    // Only saving is refused; the two lists above are still answered.
    if (m_refusePosts)
        return refused();
    const json p = TvJson::decode(r.formValue(QStringLiteral("jsonStr")));
    QStringList bases;
    QStringList scores;
    // Adds an entry for each area even when its field is missing, so later areas keep their
    // positions.
    for (const char* area : kSix) {
        bases << field(p, (std::string("hb_") + area).c_str());
        scores << field(p, (std::string("hv_") + area).c_str());
    }
    addHappyTest(field(p, "username"), bases, scores, m_nowMs);
    // The test just added is the last in the user's list; its preset meaning and efficiency give
    // way to the client's.
    HappyTest& test = m_tests[field(p, "username")].back();
    test.meaning = field(p, "hv_meaning");
    test.efficiency = field(p, "hv_efficiency");
    // The reply carries hb_id as a number but hv_id as a string, along with the index computed
    // here from the saved values.
    return answer(json{{"result", true},
                       {"hb_id", test.hbId},
                       {"hv_id", QString::number(test.hvId).toStdString()},
                       {"hv_value", test.value.toStdString()},
                       {"create_time", test.time.toStdString()},
                       {"edit_time", test.time.toStdString()}});
}
