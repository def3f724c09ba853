#include "self_records_source.h"

#include <stdexcept>

namespace {

SelfRecordsSource::Fetch& current()
{
    static SelfRecordsSource::Fetch fetch;
    return fetch;
}

} // namespace

void SelfRecordsSource::set(Fetch fetch) { current() = std::move(fetch); }

QCoro::Task<> SelfRecordsSource::fetch(QString username)
{
    if (!current())
        throw std::runtime_error("no profile service to fetch the member's records");
    co_await current()(std::move(username));
}
