#include "self_records_source.h"

#include "features/story/story_api.h"

#include <stdexcept>

namespace {

// The profile call stores nothing for an answer without a user name; that answer is still a failure here, so
// callers do not count it as a successful refresh.
QCoro::Task<> fetchFromProfileService(QString username)
{
    const MemberProfile profile = co_await StoryApi::instance().getUserFromWeb(username);
    if (profile.user.username.isEmpty())
        throw std::runtime_error("profile answer without username");
}

SelfRecordsSource::Fetch& current()
{
    static SelfRecordsSource::Fetch fetch = fetchFromProfileService;
    return fetch;
}

} // namespace

void SelfRecordsSource::set(Fetch fetch) { current() = fetch ? std::move(fetch) : Fetch(fetchFromProfileService); }

QCoro::Task<> SelfRecordsSource::fetch(QString username) { co_await current()(std::move(username)); }
