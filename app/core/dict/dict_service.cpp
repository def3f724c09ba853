/*
 * Fetches dictionaries of ids and labels over HTTP and answers label lookups from memory. preload
 * starts a load per table entry through ensure, which skips what is loaded and joins a load in
 * progress; load fetches, decodes and pairs the lists, then fills both language maps. The Chinese
 * map doubles as the record of what is loaded, and m_loading holds the loads still under way.
 * There is no lock, so the calls belong on one thread.
 */
#include "core/dict/dict_service.h"

#include "core/config/app_config.h"
#include "core/network/http_download.h"
#include "core/storage/app_prefs.h"
#include "core/utils/shared_job.h"
#include "core/utils/tv_json.h"

#include <QNetworkAccessManager>
#include <QStringDecoder>

#include <vector>

namespace {

constexpr HttpDownload::Limits kDictLimits{20'000, 20'000};
const QString kItemSeparator = QStringLiteral("§");

struct Dictionary {
    const char* name;
    const char* chineseKey;
};

// In the order of loading; the English labels lie under name + "_en_s", the ids under "ids" ("sids" for
// profession).
const std::vector<Dictionary>& dictionaries()
{
    static const std::vector<Dictionary> all = {
        {"sex", "sex_zh_s"},
        {"shape", "shape_zh_s"},
        {"character", "character_zh_s"},
        {"sport", "sport_zh_s"},
        {"nation", "nation_zh_s"},
        {"country", "country_zh_s"},
        {"education", "education_zh_s"},
        {"profession", "profession_zh_s"},
        {"monthly", "monthly_zh_s"},
        {"constellation", "constellation_zh_s"},
        {"house", "house_zh_s"},
        {"car", "car_zh_s"},
        {"smoke", "smoke_zh_s"},
        {"drink", "drink_zh_s"},
        {"how_marital", "how_marital_zh_s"},
        {"have_children", "children_zh_s"},
        {"want_children", "want_children_zh_s"},
        {"marital", "marital_zh_s"},
        {"level", "level_zh_s"},
    };
    return all;
}

QString textOf(const nlohmann::ordered_json& map, const QString& key)
{
    const auto it = map.find(key.toStdString());
    // A missing key or a value that is not a string reads as empty text, which pairUp turns into
    // an empty map.
    if (it == map.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// Pairs ids and labels position by position, trimmed; an empty id or label drops the pair, a later id wins.
QHash<QString, QString> pairUp(const QString& ids, const QString& labels)
{
    const QStringList idItems = ids.split(kItemSeparator);
    const QStringList labelItems = labels.split(kItemSeparator);
    QHash<QString, QString> map;
    // Empty items keep their place in the split, so positions stay aligned: ids "1§2§3" with
    // labels "A§§C" give 1→A and 3→C. The surplus of the longer list is ignored.
    for (qsizetype i = 0; i < idItems.size() && i < labelItems.size(); ++i) {
        const QString id = idItems.at(i).trimmed();
        const QString label = labelItems.at(i).trimmed();
        if (!id.isEmpty() && !label.isEmpty())
            map.insert(id, label);
    }
    return map;
}

} // namespace

DictService& DictService::instance()
{
    static DictService* service = new DictService;
    return *service;
}

DictService::DictService()
    : m_client(std::make_unique<QNetworkAccessManager>())
{
}

DictService::~DictService() = default;

QCoro::Task<> DictService::preload()
{
    // QCoro tasks start when called, so the requests run side by side; the second loop merely
    // waits for them.
    std::vector<QCoro::Task<>> loads;
    for (const Dictionary& d : dictionaries()) {
        const QString name = QString::fromLatin1(d.name);
        loads.push_back(ensure(name,
                               name == QStringLiteral("profession") ? QStringLiteral("sids") : QStringLiteral("ids"),
                               QString::fromLatin1(d.chineseKey)));
    }
    for (auto& load : loads)
        co_await std::move(load);
}

QCoro::Task<> DictService::ensure(QString name, QString idsKey, QString chineseKey)
{
    if (isLoaded(name))
        co_return;
    std::shared_ptr<SharedJob<>> job;
    if (auto it = m_loading.find(name); it != m_loading.end()) {
        job = it->second;
    } else {
        job =
            SharedJob<>::start(load(name, idsKey, chineseKey.isEmpty() ? name + QStringLiteral("_zh_s") : chineseKey));
        // A load that ended inside start has already run its erase, so storing its job would leave
        // a finished one for later calls to join instead of asking the server again.
        if (!job->isDone())
            m_loading[name] = job;
    }
    co_await job->wait();
}

QCoro::Task<> DictService::load(QString name, QString idsKey, QString chineseKey)
{
    const QUrl url(AppConfig::pluginUrl(AppPrefs::serverHostOrDefault()) + QStringLiteral("basic?type=") + name +
                   QStringLiteral("&last_time=0"));
    try {
        const QByteArray bytes = co_await HttpDownload::toBytes(m_client.get(), url, kDictLimits);
        // Stateless makes a sequence cut off at the end an error too. decode works lazily, so
        // hasError is meaningful only after the result has become a QString.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = strict.decode(bytes);
        if (strict.hasError())
            throw std::runtime_error("the answer is not UTF-8");
        const nlohmann::ordered_json map = TvJson::decode(text);
        const QString ids = textOf(map, idsKey);
        // From here isLoaded is true, even when the answer held no usable pairs and the map is
        // empty.
        m_chinese.insert(name, pairUp(ids, textOf(map, chineseKey)));
        m_english.insert(name, pairUp(ids, textOf(map, name + QStringLiteral("_en_s"))));
    } catch (...) {
        // Not loaded: the next use asks the server again.
    }
    // Runs after success and failure alike; a failed name left here would keep later calls from
    // starting a new load.
    m_loading.erase(name);
}

QString DictService::label(const QString& name, const QString& id) const
{
    if (id.isEmpty() || id == QStringLiteral("null") || id == QStringLiteral("0"))
        return {};
    if (AppPrefs::language() == QStringLiteral("en")) {
        const QString english = m_english.value(name).value(id);
        if (!english.isEmpty())
            return english;
    }
    return m_chinese.value(name).value(id);
}
