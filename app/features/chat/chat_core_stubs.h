#pragma once

// Temporary stand-ins for core services that are not in the tree yet; removed when they land.
#include <QString>
#include <QStringList>

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace chatstub {
QString repairUtf8Mojibake(const QString& text);
QString repairMojibakeOrNull(const QString& text);
bool textsInEnglish();

bool networkOnline();
void setNetworkOnline(bool online);
QString chatDbFileName();

nlohmann::ordered_json decodeResponse(const QString& text);

class ApiException : public std::runtime_error {
public:
    explicit ApiException(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

QString networkUnavailable();
QString uploadNetworkFail(const QString& error);
QString imageUploadEmpty();
QString imageUploadFail(const QString& text);
} // namespace chatstub
