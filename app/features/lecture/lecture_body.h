#pragma once

#include <QHash>
#include <QString>

// The reader of structured chat-message bodies ("key≫value" pairs joined by "∯"), which lectures and videos use:
// split at "∯"; in each part the key is the text before the first "≫" (trimmed), the value the rest; a part without
// "≫", or starting with it, is skipped; a later part with the same key wins.
QHash<QString, QString> readMsgBody(const QString& body);

// The limit time of a lecture body: the first "limit_time" value, trimmed, as an integer; 0 when there is none or
// it is no integer.
qint64 lectureLimitTimeFromMsg(const QString& body);
