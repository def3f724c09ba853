#pragma once

#include "core/utils/lenient.h"
#include "core/utils/qt_json.h"
#include "features/abo/models/record_fields.h"

#include <QString>

#include <initializer_list>

#include <nlohmann/json.hpp>

// The team and todo records as tables of their keys: one reader and one writer for both, in the records' key order.
namespace ttd_fields {

template <typename Record>
struct Field {
    const char* key;
    QString Record::*text = nullptr;
    qint64 Record::*integer = nullptr;
    bool Record::*flag = nullptr;
    qint64 fallback = 0; // of an absent integer
};

template <typename Record>
Field<Record> text(const char* key, QString Record::*member)
{
    return {.key = key, .text = member};
}

template <typename Record>
Field<Record> integer(const char* key, qint64 Record::*member, qint64 fallback = 0)
{
    return {.key = key, .integer = member, .fallback = fallback};
}

template <typename Record>
Field<Record> flag(const char* key, bool Record::*member)
{
    return {.key = key, .flag = member};
}

// Integers leniently, texts strictly (abo_fields), a flag only for the JSON true.
template <typename Record>
Record read(const nlohmann::ordered_json& value, std::initializer_list<Field<Record>> fields)
{
    const nlohmann::ordered_json& map = mapFrom(value);
    Record record;
    for (const Field<Record>& f : fields) {
        if (f.text) {
            record.*f.text = abo_fields::text(map, f.key);
        } else if (f.integer) {
            record.*f.integer = abo_fields::integer(map, f.key, f.fallback);
        } else {
            const auto it = map.find(f.key);
            record.*f.flag = it != map.end() && it->is_boolean() && it->template get<bool>();
        }
    }
    return record;
}

template <typename Record>
nlohmann::ordered_json write(const Record& record, std::initializer_list<Field<Record>> fields)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const Field<Record>& f : fields) {
        if (f.text)
            j[f.key] = record.*f.text;
        else if (f.integer)
            j[f.key] = record.*f.integer;
        else
            j[f.key] = record.*f.flag;
    }
    return j;
}

} // namespace ttd_fields
