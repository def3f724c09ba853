#pragma once

#include "features/abo/models/abo_item.h"
#include "features/abo/models/happy_base_item.h"
#include "features/abo/models/happy_value_item.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// What the server answered to a note's save: its times and its id (the values sent when the answer lacks them).
struct AboSaveResult {
    QString createTime;
    QString editTime;
    qint64 itemId = 0;
};

// The fifteen texts of one happiness test: importance percentages (hb), the two indexes and the satisfaction
// scores (hv).
struct HappyTestInput {
    QString username;
    QString hbPerson, hbFamily, hbFriend, hbMoney, hbHelp, hbHobby;
    QString hvMeaning, hvEfficiency;
    QString hvPerson, hvFamily, hvFriend, hvMoney, hvHelp, hvHobby;
};

// What the server answered to a happiness test; the index is the server's alone.
struct HappySaveResult {
    QString createTime;
    QString editTime;
    qint64 hbId = 0;
    qint64 hvId = 0;
    QString hvValue;
};

// The one client of the server's `abo` (plate notes) and `happy` (happiness tests) servlets. No state, nothing
// caught: a failed request raises ApiException, a plate answer that is not JSON a format error, a note field of
// the wrong kind FieldTypeError. A post the server answers with `result` false raises ApiException too.
class AboApi {
public:
    static constexpr int kPageSize = 50;

    static AboApi& instance();

    // One page (from 1) of up to 50 notes of a member's plate, in the server's order.
    QCoro::Task<QList<AboItem>> getAllAbosFromWeb(QString plate, QString username, int page);
    // Adds the note (itemId 0) or changes it. The content must pass ApiClient::checkMemberText.
    QCoro::Task<AboSaveResult> saveAboToWeb(QString plate, AboItem item);
    QCoro::Task<> delAboFromWebForItemID(QString plate, qint64 itemId);
    // Copies the note to Results, then deletes it from its plate; a failed copy deletes nothing.
    QCoro::Task<> finishAboFromWeb(AboItem item, QString plate);

    QCoro::Task<QList<HappyBaseItem>> getHappyBaseFromWeb(QString username);
    QCoro::Task<QList<HappyValueItem>> getHappyItemsFromWeb(QString username);
    QCoro::Task<HappySaveResult> saveHappyTest(HappyTestInput input);

    // Answer numbers: none for null or an empty text form; numbers cut toward zero; otherwise the decimal parse
    // of the text form (none when it fails: "12.5" and true give none).
    static std::optional<qint64> toInt(const nlohmann::ordered_json& value);
    // Throws ApiException (AppStrings::serverRefused) when a post's answer says `result` false, as a flag or a
    // text; the ABO and team todo posts share this reading.
    static void ensureAccepted(const nlohmann::ordered_json& answer);
    // A "§" list field of a happiness answer.
    static QStringList split(const nlohmann::ordered_json& value);
    // The entry at i, or "" past the end.
    static QString at(const QStringList& list, qsizetype i);

private:
    AboApi() = default;
};
