#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// Opens a video from its cached copy when there is one, else from its address. A cached copy that fails goes to
// cachedFailed (the caller drops its engine and the copy) and the address is tried once. Gives the last failure's
// text, a null text once an open succeeded; OwnerGone passes through.
QCoro::Task<QString> openCachedElseAddress(std::optional<QString> cached,
                                           std::function<QCoro::Task<>(QString file)> open,
                                           std::function<void(const QString& failure)> cachedFailed);
