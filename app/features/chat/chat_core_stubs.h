#pragma once

// Temporary stand-ins for core services that are not in the tree yet; removed when they land.
#include <QString>
#include <QStringList>


namespace chatstub {
bool textsInEnglish();


QString networkUnavailable();
QString uploadNetworkFail(const QString& error);
QString imageUploadEmpty();
QString imageUploadFail(const QString& text);
} // namespace chatstub
