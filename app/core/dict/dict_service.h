#pragma once

#include <QHash>
#include <QString>

#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
template <typename T>
class SharedJob;

// The profile dictionaries of the server's "basic" servlet: ids of a member's profile choices turned into
// Chinese and English labels. Loaded once per run; a load that failed is tried again at the next use.
class DictService {
public:
    static DictService& instance();

    // Loads the nineteen dictionaries at once and completes when every load has ended. Never raises.
    QCoro::Task<> preload();
    // Loads one dictionary unless loaded; an empty Chinese key stands for name + "_zh_s". A second call while
    // the load runs waits for that load. Never raises.
    QCoro::Task<> ensure(QString name, QString idsKey, QString chineseKey = {});
    // The label of id in the member's language (English only for "en", falling back to Chinese); empty for
    // the ids "", "null" and "0" and for anything unknown.
    QString label(const QString& name, const QString& id) const;

    bool isLoaded(const QString& name) const { return m_chinese.contains(name); }

private:
    DictService();
    ~DictService();
    QCoro::Task<> load(QString name, QString idsKey, QString chineseKey);

    using Labels = QHash<QString, QString>;
    QHash<QString, Labels> m_chinese;
    QHash<QString, Labels> m_english;
    std::map<QString, std::shared_ptr<SharedJob<void>>> m_loading;
    std::unique_ptr<QNetworkAccessManager> m_client;
};
