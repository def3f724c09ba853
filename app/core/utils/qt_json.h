#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Lets Qt texts go into and come out of JSON values directly (UTF-8 inside the JSON value).
inline void to_json(nlohmann::ordered_json& j, const QString& s) { j = s.toStdString(); }
inline void to_json(nlohmann::json& j, const QString& s) { j = s.toStdString(); }
inline void from_json(const nlohmann::ordered_json& j, QString& s) { s = QString::fromStdString(j.get<std::string>()); }
inline void from_json(const nlohmann::json& j, QString& s) { s = QString::fromStdString(j.get<std::string>()); }
