/*
 * Reads and writes a member's self-description by walking one table of keys and member pointers.
 * fromJson and toJson both loop over kFields, so a key cannot be read under one name and written
 * under another.
 */
#include "features/story/models/user_info.h"

#include "core/utils/lenient.h"

namespace {

// One table drives reading and writing, so the key order lives in one place.
struct Field {
    const char* key;
    // Each row of the table sets exactly one of the two pointers. The loops test text first and
    // take code for granted when it is null, so a row with neither would dereference a null
    // pointer.
    QString UserInfo::*text = nullptr;
    qint64 UserInfo::*code = nullptr;
};

// ordered_json keeps insertion order, so the order of these rows is the order of the keys in the
// written object. A field without a row here is neither read nor written.
const Field kFields[] = {
    {"username", &UserInfo::username},
    {"intro", &UserInfo::intro},
    {"my_goal", &UserInfo::myGoal},
    {"support_mission", &UserInfo::supportMission},
    {"height", &UserInfo::height},
    {"weight", &UserInfo::weight},
    {"shape", nullptr, &UserInfo::shape},
    {"disposition", nullptr, &UserInfo::disposition},
    {"now_address", &UserInfo::nowAddress},
    {"born_address", &UserInfo::bornAddress},
    {"origin", nullptr, &UserInfo::origin},
    {"nation", nullptr, &UserInfo::nation},
    {"country", nullptr, &UserInfo::country},
    {"city", nullptr, &UserInfo::city},
    {"constellation", nullptr, &UserInfo::constellation},
    {"profession", nullptr, &UserInfo::profession},
    {"education", nullptr, &UserInfo::education},
    {"sport", nullptr, &UserInfo::sport},
    {"movie", nullptr, &UserInfo::movie},
    {"music", nullptr, &UserInfo::music},
    {"isSmoke", nullptr, &UserInfo::isSmoke},
    {"isDrink", nullptr, &UserInfo::isDrink},
    {"salary", nullptr, &UserInfo::salary},
    {"isChildren", nullptr, &UserInfo::isChildren},
    {"house", nullptr, &UserInfo::house},
    {"car", nullptr, &UserInfo::car},
    {"howMarital", nullptr, &UserInfo::howMarital},
    {"wantChildren", nullptr, &UserInfo::wantChildren},
    {"houseword", nullptr, &UserInfo::houseword},
    {"pet", nullptr, &UserInfo::pet},
    {"temper", nullptr, &UserInfo::temper},
};

} // namespace

const UserInfo& UserInfo::empty()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const UserInfo none;
    return none;
}

UserInfo UserInfo::fromJson(const nlohmann::ordered_json& value)
{
    const nlohmann::ordered_json& map = mapFrom(value);
    UserInfo info;
    for (const Field& f : kFields) {
        // A missing code reads as 0, "not set". The contains test must come first, because
        // operator[] on a const json requires the key to exist.
        if (f.text)
            info.*f.text = textAt(map, f.key);
        else
            info.*f.code = map.contains(f.key) ? numFrom(map[f.key], 0) : 0;
    }
    return info;
}

nlohmann::ordered_json UserInfo::toJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const Field& f : kFields) {
        if (f.text)
            json[f.key] = (this->*f.text).toStdString();
        else
            json[f.key] = this->*f.code;
    }
    return json;
}

UserInfo UserInfo::copyWith(const QString& newIntro, const QString& newGoal, const QString& newMission) const
{
    // The three texts replace the old ones even when empty, which is how a member clears a
    // section; the other fields are carried over.
    UserInfo copy = *this;
    copy.intro = newIntro;
    copy.myGoal = newGoal;
    copy.supportMission = newMission;
    return copy;
}
