/*
 * Keeps stories, pictures and avatars in memory and answers the `story` and `upload` servlets from
 * them. The handlers set up in the constructor are the way in: `story` lists or removes entries of
 * m_stories, `upload` branches on the multipart "type" field. Both storing branches change the
 * state first, then ask uploadReply, and build the normal answer when that gives none, so a test
 * can lose the answer to something already stored. Pictures are kept twice under the same path:
 * here for the test to inspect, and in the server's static files for the client to fetch.
 */
#include "support/standin_story_model.h"

#include "core/utils/clock.h"
#include "core/utils/tv_json.h"
#include "support/standin_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using json = nlohmann::ordered_json;

// A text field of a multipart post.
QString fieldOf(const StandinRequest& request, const char* name)
{
    // A missing part and an empty one both give an empty string; where the difference matters,
    // hasField tells them apart.
    const StandinRequest::Part* part = request.part(QLatin1String(name));
    return part ? QString::fromUtf8(part->data) : QString();
}

bool hasField(const StandinRequest& request, const char* name) { return request.part(QLatin1String(name)); }

QString now() { return Clock::instance().nowLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Tells pictures already on the server from bare file names: "story/photo/a.jpg" passes, "a.jpg"
// does not.
bool isServerPath(const QString& path) { return path.startsWith(QLatin1String("http")) || path.contains("/photo/"); }

StandinReply tvJsonReply(const json& map) { return StandinReply::text(TvJson::encode(map).toUtf8()); }

} // namespace

StandinStoryModel::StandinStoryModel(StandinServer& server)
    : m_server(server)
{
    // The handlers capture this, so they stay tied to this very object; a copy of the model would
    // not be the one served.
    server.onServlet(QStringLiteral("story"), [this](const StandinRequest& r) { return story(r); });
    server.onServlet(QStringLiteral("upload"), [this](const StandinRequest& r) { return upload(r); });
}

qint64 StandinStoryModel::addStory(Story story)
{
    if (story.storyId == 0)
        story.storyId = m_nextId++;
    // Keeps the counter above ids chosen by the test: after adding story 50 to an empty model, the
    // next new story gets 51.
    m_nextId = qMax(m_nextId, story.storyId + 1);
    m_stories.append(story);
    return story.storyId;
}

QList<StandinStoryModel::Story> StandinStoryModel::stories(const QString& username) const
{
    QList<Story> out;
    for (const Story& s : m_stories) {
        if (s.username == username)
            out.append(s);
    }
    return out;
}

QByteArray StandinStoryModel::picture(const QString& serverPath) const
{
    const auto it = m_pictures.find(serverPath);
    return it == m_pictures.end() ? QByteArray() : it->second;
}

QString StandinStoryModel::avatarOf(const QString& username) const
{
    const auto it = m_avatars.find(username);
    return it == m_avatars.end() ? QString() : it->second;
}

QByteArray StandinStoryModel::listAnswer(const QString& username) const
{
    QStringList ids, contents, photos, times, created, edited;
    // Newest first, as the server answers: the story time read as a decimal number ("-" is minus).
    QList<Story> list = stories(username);
    // Times "5", "-3", "9" come out as 9, 5, -3. Text that is no number counts as 0, and the
    // stable sort leaves equal times in stored order.
    std::stable_sort(list.begin(), list.end(), [](const Story& a, const Story& b) {
        return a.storyTime.toLongLong() > b.storyTime.toLongLong();
    });
    // Each story adds one item to all six lists, even an empty one, so the same index means the
    // same story in each of them.
    for (const Story& s : std::as_const(list)) {
        ids << QString::number(s.storyId);
        contents << s.content;
        photos << s.photos;
        times << s.storyTime;
        created << s.createTime;
        edited << s.editTime;
    }
    if (ids.isEmpty())
        return R"({"result":"no"})";
    // The separator differs from the comma inside photos: stories with "a,b" and "c" give "a,b§c".
    const auto joined = [](const QStringList& items) { return items.join(QStringLiteral("§")).toStdString(); };
    const json answer = {{"result", "true"},
                         {"story_ids", joined(ids)},
                         {"contents", joined(contents)},
                         {"photos", joined(photos)},
                         {"story_times", joined(times)},
                         {"create_times", joined(created)},
                         {"edit_times", joined(edited)}};
    return QByteArray::fromStdString(answer.dump());
}

StandinReply StandinStoryModel::story(const StandinRequest& request)
{
    // The list request carries its type in the query, the delete may carry it in the form body;
    // the query wins when both are there.
    const QString type = request.queryValue(QStringLiteral("type")).isEmpty()
                             ? request.formValue(QStringLiteral("type"))
                             : request.queryValue(QStringLiteral("type"));
    if (type == QLatin1String("getStorysFromWeb"))
        return StandinReply::json(listAnswer(request.queryValue(QStringLiteral("username"))));
    if (type == QLatin1String("delStoryFromWeb")) {
        const json payload = TvJson::decode(request.formValue(QStringLiteral("jsonStr")));
        const QString id = QString::fromStdString(payload.value("story_id", ""));
        const QString user = QString::fromStdString(payload.value("username", ""));
        // Id and owner must both match, so a member can't delete another's story. The answer is
        // "true" even when nothing was removed.
        m_stories.removeIf([&](const Story& s) { return QString::number(s.storyId) == id && s.username == user; });
        return StandinReply::json(R"({"result":"true"})");
    }
    return StandinReply::withStatus(404);
}

StandinReply StandinStoryModel::upload(const StandinRequest& request)
{
    const QString type = fieldOf(request, "type");
    if (type == QLatin1String("photo"))
        return storePhotoUpload(request);
    if (type == QLatin1String("head"))
        return storeAvatar(request);
    // Other uploads (chat media) are the test's to answer.
    if (uploadReply) {
        if (std::optional<StandinReply> reply = uploadReply(request))
            return *reply;
    }
    return StandinReply::withStatus(404);
}

void StandinStoryModel::storePicture(const QString& serverPath, const QByteArray& bytes)
{
    m_pictures[serverPath] = bytes;
    m_server.onStatic(serverPath, bytes, "image/jpeg");
}

StandinReply StandinStoryModel::storePhotoUpload(const StandinRequest& request)
{
    const QString pendingId = fieldOf(request, "pending_id");
    m_uploads << pendingId;
    // Files are stored by file name whether or not "photos" lists them; a repeated name replaces
    // the earlier bytes.
    for (const StandinRequest::Part& part : request.parts) {
        if (part.name == QLatin1String("photo"))
            storePicture(QStringLiteral("story/photo/") + part.filename, part.data);
    }
    // This field, not the attached files, decides which pictures the story has and their order.
    // "b.jpg,story/photo/a.jpg" becomes "story/photo/b.jpg,story/photo/a.jpg", so an edit can keep
    // an old picture without sending it again.
    QStringList photos;
    for (const QString& entry : fieldOf(request, "photos").split(QLatin1Char(','), Qt::SkipEmptyParts))
        photos << (isServerPath(entry) ? entry : QStringLiteral("story/photo/") + entry);

    // The same pending_id is the same story; an edit names the story it changes.
    const qint64 editedId = fieldOf(request, "story_id").toLongLong();
    Story* target = nullptr;
    for (Story& s : m_stories) {
        // The empty check matters: without it an upload lacking a pending_id would match any story
        // stored without one. A missing story_id reads as 0 and matches nothing.
        if ((!pendingId.isEmpty() && s.pendingId == pendingId) || (editedId > 0 && s.storyId == editedId)) {
            target = &s;
            break;
        }
    }
    if (!target) {
        m_stories.append(Story{m_nextId++, {}, {}, {}, {}, {}, now(), {}});
        // Taken after the append, which may move the list's elements.
        target = &m_stories.last();
    }
    target->pendingId = pendingId;
    target->username = fieldOf(request, "username");
    target->content = fieldOf(request, "content");
    target->storyTime = fieldOf(request, "story_time");
    target->photos = photos.join(QLatin1Char(','));
    // Without the field a replaced story keeps its creation time, and a new one keeps the time set
    // when it was appended.
    if (hasField(request, "create_time"))
        target->createTime = fieldOf(request, "create_time");
    target->editTime = now();
    // A copy, because uploadReply runs test code that may call addStory and so leave target
    // dangling.
    const Story stored = *target;

    // An empty std::function throws when called, hence the check. A reply from the hook goes out
    // as it is, untouched by holdAnswers and answerDelayMs.
    if (uploadReply) {
        if (std::optional<StandinReply> reply = uploadReply(request))
            return *reply;
    }
    const json answer = {{"result", "true"},
                         {"story_id", QString::number(stored.storyId).toStdString()},
                         {"username", stored.username.toStdString()},
                         {"content", stored.content.toStdString()},
                         {"story_time", stored.storyTime.toStdString()},
                         {"photos", stored.photos.toStdString()},
                         {"create_time", stored.createTime.toStdString()},
                         {"edit_time", stored.editTime.toStdString()}};
    StandinReply reply = tvJsonReply(answer);
    if (holdAnswers) {
        // held() takes no content type, so the one of the normal answer is carried over by hand.
        const QByteArray contentType = reply.contentType;
        reply = StandinReply::held(reply.body, 0);
        reply.contentType = contentType;
    }
    reply.delayMs = answerDelayMs;
    return reply;
}

StandinReply StandinStoryModel::storeAvatar(const StandinRequest& request)
{
    // Without the file nothing is stored and the hook isn't asked.
    const StandinRequest::Part* head = request.part(QStringLiteral("head"));
    if (!head)
        return tvJsonReply({{"result", "false"}});
    const QString path = QStringLiteral("avatar/") + head->filename;
    storePicture(path, head->data);
    m_avatars[fieldOf(request, "username")] = path;
    if (uploadReply) {
        if (std::optional<StandinReply> reply = uploadReply(request))
            return *reply;
    }
    return tvJsonReply({{"result", "true"}, {"avatar", path.toStdString()}});
}
