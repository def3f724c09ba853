#pragma once

#include <QString>

// The name an avatar upload carries: user name (or "88888888" when empty), "-", today as yyyyMMdd, "-",
// eight random digits, ".jpg".
QString androidUploadImageName(const QString& name);
