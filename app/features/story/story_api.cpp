/*
 * Builds the requests for member profiles, stories and picture uploads, and turns the answers into
 * records or an ApiException. Reads go out as GET requests with the member's name in the query,
 * saves and deletions as form posts through postCall, and pictures as multipart forms checked by
 * acceptedUpload. The calls keep no state of their own between them; the host, the base address
 * and the signed-in name are read anew for each request that needs them.
 */
#include "features/story/story_api.h"

#include "core/config/app_config.h"
#include "core/imaging/image_compress.h"
#include "core/l10n/app_strings.h"
#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/upload_form.h"
#include "core/storage/app_prefs.h"
#include "core/utils/clock.h"
#include "core/utils/lenient.h"
#include "core/utils/tv_json.h"
#include "core/utils/upload_naming.h"
#include "features/contacts/contact_api.h"
#include "features/contacts/user_dao.h"
#include "features/story/story_platform_io.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

using json = nlohmann::ordered_json;

// Uploads wait 30 s to connect and 30 s for each piece of the answer; sending has no limit of its own.
const HttpRequest::Limits kUploadLimits{StoryApi::kUploadTimeoutMs, std::nullopt, StoryApi::kUploadTimeoutMs};

// The server's plain "no": result false, "false" or "no". Anything else counts as done.
bool refused(const json& answer)
{
    // An answer without a result is not a refusal, so callers treat it as success.
    const auto it = answer.find("result");
    if (it == answer.end())
        return false;
    if (it->is_boolean())
        return !it->get<bool>();
    const QString text = textFrom(*it);
    return text == QLatin1String("false") || text == QLatin1String("no");
}

// A list answer carries a result other than absent, false, "false", "no" or empty.
bool carriesList(const json& answer)
{
    const auto it = answer.find("result");
    if (it == answer.end() || it->is_null())
        return false;
    // Booleans are settled before the text comparison, so false counts as "no list" however it
    // would be written as text.
    if (it->is_boolean())
        return it->get<bool>();
    const QString text = textFrom(*it);
    return !text.isEmpty() && text != QLatin1String("no") && text != QLatin1String("false");
}

// Posts one operation to a servlet: type names the operation, and the whole payload travels as a
// single encoded text in jsonStr. The answer comes back unjudged; callers decide with refused.
QCoro::Task<json> postCall(const char* servlet, const char* type, json payload)
{
    json form = json::object();
    form["type"] = type;
    form["jsonStr"] = TvJson::encode(payload);
    json answer = co_await ApiClient::instance().postForm(QLatin1String(servlet), std::move(form));
    co_return answer;
}

// The answer of a post to "upload": its TvJson map when result is "true". An empty answer gives emptyError,
// any other the error made of the whole answer text.
json acceptedUpload(const QByteArray& bytes, const QString& emptyError, QString (*failure)(const QString&))
{
    const QString text = ApiClient::decodeLenient(bytes);
    if (text.isEmpty())
        throw ApiException(emptyError);
    json answer = TvJson::decode(text);
    // Stricter than refused: the upload must be confirmed with "true", so an answer that lacks a
    // result raises here. The failure function receives the raw text, which keeps the server's own
    // words in the message.
    if (textAt(answer, "result") != QLatin1String("true"))
        throw ApiException(failure(text));
    return answer;
}

} // namespace

StoryApi& StoryApi::instance()
{
    static StoryApi api;
    return api;
}

QCoro::Task<MemberProfile> StoryApi::getUserFromWeb(QString username)
{
    // The name is encoded as a query component, so a character such as "&" in it cannot start
    // another parameter.
    const QString url = AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) +
                        QStringLiteral("user?type=getUserFromWeb&username=") +
                        ApiClient::encodeQueryComponent(username);
    const QString text = co_await ApiClient::instance().getText(url);
    const nlohmann::ordered_json map = mapFrom(ApiClient::decodeResponse(text));

    MemberProfile profile;
    // One flat map feeds all three records, each reading its own keys from it.
    profile.user = User::fromJson(map);
    profile.perm = UserPerm::fromJson(map);
    profile.info = UserInfo::fromJson(map);
    // The self-description always belongs to the member asked for, whatever the answer says.
    profile.info.username = username;

    UserDao& dao = UserDao::instance();
    // Both saves are awaited before the profile is returned, so a caller that gets it can count on
    // the cache being written. If a save raises, the caller gets no profile.
    co_await dao.saveUser(profile.user);
    co_await dao.saveUserPerm(profile.perm);
    co_return profile;
}

QCoro::Task<> StoryApi::saveUserToWeb(User user, UserInfo info)
{
    // These are the free texts of the self-description. The option codes are numbers and need no
    // such check.
    for (const QString* typed : {&info.intro, &info.myGoal, &info.supportMission, &info.height, &info.weight,
                                 &info.nowAddress, &info.bornAddress})
        ApiClient::checkMemberText(*typed);

    // The payload is one flat object in a fixed order: the "user" mark, the name and thirteen
    // member keys, then the "userInfo" mark, id_card and the 30 self-description keys besides the
    // name. That is 15 + 2 + 30 = 47 entries.
    const json record = user.toJson();
    json joined = json::object();
    joined["user"] = true;
    // The self-description's name wins; the entry keeps its place.
    joined["username"] = info.username.toStdString();
    // at raises when a key is absent, so User::toJson has to supply all thirteen.
    for (const char* key : {"nickname", "plate", "mobile", "sex", "born", "marital", "avatar", "locked", "roleid",
                            "score", "level", "create_time", "edit_time"})
        joined[key] = record.at(key);
    joined["userInfo"] = true;
    joined["id_card"] = nullptr;
    const json infoPart = info.toJson();
    // The name is left out here because it was already entered above from the same info.
    for (const auto& [key, value] : infoPart.items()) {
        if (key != "username")
            joined[key] = value;
    }
    const json answer = co_await postCall("user", "saveUserToWeb", std::move(joined));
    if (refused(answer))
        throw ApiException(AppStrings::saveFail(textFrom(answer)));
}

QCoro::Task<QString> StoryApi::uploadAvatar(QString path)
{
    const QString user = AppPrefs::username();
    UploadForm form;
    form.fields = {{QStringLiteral("username"), user}, {QStringLiteral("type"), QStringLiteral("head")}};
    // The picture is given by its path and the bytes stay empty; addStoryFromWeb does the reverse
    // with its shrunk photos.
    form.files = {{QStringLiteral("head"), androidUploadImageName(user), QStringLiteral("image/jpeg"), path, {}}};
    const QString url = ApiClient::instance().baseUrl() + QStringLiteral("upload");
    const QByteArray bytes = co_await UploadForm::post(url, std::move(form), kUploadLimits);
    const json answer = acceptedUpload(bytes, AppStrings::avatarUploadEmpty(), &AppStrings::avatarUploadFail);
    co_return textAt(answer, "avatar");
}

QCoro::Task<StoryList> StoryApi::getStorysFromWeb(QString username)
{
    const QString url = AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) +
                        QStringLiteral("story?type=getStorysFromWeb&username=") +
                        ApiClient::encodeQueryComponent(username);
    const QString text = co_await ApiClient::instance().getText(url);
    const json answer = ContactApi::readAnswer(text);

    // ok starts false, so leaving early reports "no list", which callers can tell from a list that
    // was sent but is empty.
    StoryList list;
    if (!carriesList(answer))
        co_return list;
    // The server sends columns instead of records: entry i of each list belongs to story i.
    const QStringList ids = serverListFrom(answer.value("story_ids", json()));
    const QStringList contents = serverListFrom(answer.value("contents", json()));
    const QStringList photos = serverListFrom(answer.value("photos", json()));
    const QStringList times = serverListFrom(answer.value("story_times", json()));
    const QStringList created = serverListFrom(answer.value("create_times", json()));
    const QStringList edited = serverListFrom(answer.value("edit_times", json()));
    list.items.reserve(ids.size());
    // The ids decide how many stories there are. value(i) gives an empty text past the end of a
    // shorter list, so lists of uneven length cannot cause a read out of range.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        StoryItem item;
        bool ok = false;
        // An id that is no decimal number becomes 0 and the story is kept, so the remaining
        // columns stay lined up.
        const qint64 id = ids[i].toLongLong(&ok, 10);
        item.storyId = ok ? id : 0;
        item.username = username;
        item.content = contents.value(i);
        item.photos = photos.value(i);
        item.storyTime = times.value(i);
        item.createTime = created.value(i);
        item.editTime = edited.value(i);
        list.items << item;
    }
    list.ok = true;
    co_return list;
}

QCoro::Task<nlohmann::ordered_json> StoryApi::addStoryFromWeb(StoryUpload story)
{
    const QString url = ApiClient::instance().baseUrl() + QStringLiteral("upload");
    QStringList photos;
    QStringList localPaths;
    // Photos already on the server are passed on by path alone; the local files are collected for
    // the loop below, which reads, shrinks and names them.
    for (const QString& path : story.images) {
        if (isServerImagePath(path))
            photos << path;
        else
            localPaths << path;
    }

    UploadForm form;
    for (const QString& path : localPaths) {
        const QByteArray read = readLocalFileBytes(path);
        // The longer work happens per photo, and the results stay in memory until the single post
        // at the end. An empty result means the picture could not be shrunk, and its original
        // bytes are sent instead.
        QByteArray shrunk = co_await compressDesktopImageBytes(read, QStringLiteral("Story"), kPhotoMaxSide);
        if (shrunk.isEmpty())
            shrunk = read;
        // The name is made from the bytes that are really sent, so it has to follow the shrinking.
        // The same name goes into the photos list and the file entry, which ties the two together.
        const QString name = imageContentName(story.username, shrunk);
        photos << name;
        form.files.append({QStringLiteral("photo"), name, QStringLiteral("image/jpeg"), {}, shrunk});
    }

    form.fields = {
        {QStringLiteral("username"), story.username},         {QStringLiteral("type"), QStringLiteral("photo")},
        {QStringLiteral("stable_name"), QStringLiteral("1")}, {QStringLiteral("content"), story.content},
        {QStringLiteral("story_time"), story.storyTime},      {QStringLiteral("pending_id"), story.pendingId}};
    // The optional fields are left out of the form altogether when they are not given. The test is
    // for presence, not value, so a given id of 0 would still be sent.
    if (story.storyId)
        form.fields.append({QStringLiteral("story_id"), QString::number(*story.storyId)});
    if (story.createTime)
        form.fields.append({QStringLiteral("create_time"), *story.createTime});
    if (story.editTime)
        form.fields.append({QStringLiteral("edit_time"), *story.editTime});
    if (!photos.isEmpty())
        form.fields.append({QStringLiteral("photos"), photos.join(QLatin1Char(','))});

    const QByteArray bytes = co_await UploadForm::post(url, std::move(form), kUploadLimits);
    // The same fixed words in both languages.
    co_return acceptedUpload(bytes, AppStrings::saveFail(QStringLiteral("empty response")), &AppStrings::saveFail);
}

QCoro::Task<> StoryApi::delStoryFromWeb(qint64 storyId)
{
    json payload = json::object();
    payload["story_id"] = storyId;
    // The request names the signed-in member as the one deleting, whoever's page is open.
    payload["username"] = AppPrefs::username().toStdString();
    const json answer = co_await postCall("story", "delStoryFromWeb", std::move(payload));
    if (refused(answer))
        throw ApiException(AppStrings::deleteFail(textFrom(answer)));
}

QString StoryApi::imageContentName(const QString& username, const QByteArray& bytes)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    // The "|" separates the name from the picture bytes, and the name makes the digest differ
    // between members who upload the same picture.
    md5.addData(username.toUtf8() + '|');
    md5.addData(bytes);
    // Six of the sixteen digest bytes become twelve hex digits, giving names like
    // "anna-20240102-0a1b2c3d4e5f.jpg". The day is the local one, so the same picture gets a new
    // name after midnight.
    const QString digest = QString::fromLatin1(md5.result().left(6).toHex());
    const QString day = Clock::instance().nowLocal().toString(QStringLiteral("yyyyMMdd"));
    return username + QLatin1Char('-') + day + QLatin1Char('-') + digest + QStringLiteral(".jpg");
}

bool StoryApi::isServerImagePath(const QString& path)
{
    if (path.startsWith(QLatin1String("http")))
        return true;
    if (!path.contains(QLatin1String("/photo/")))
        return false;
    // "/photo/a.jpg" also looks like an absolute path on some systems, so the form alone cannot
    // decide. The disk is asked last, and just for paths that hold "/photo/".
    const QFileInfo file(path);
    return !(file.isAbsolute() && file.isFile());
}
