#pragma once

#include <QString>

// The state of a lecture's limit time L (epoch ms) at a moment now: L <= 0 long term, L < now expired, else valid.
enum class LectureValidity { valid, expired, longTerm };

LectureValidity lectureValidity(qint64 limitTime, qint64 nowMs);

// The local date and time of an epoch-ms moment: "yyyy-MM-dd HH:mm:ss", the year at least four digits.
QString lectureLimitTimeText(qint64 epochMs);

// What a chat bubble shows for a limit time now (on the project clock): "Long term effective", "Effective：" and
// the limit's text, or "Expired".
QString lectureValidityText(qint64 limitTime);
