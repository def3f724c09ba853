#include "self_records_source.h"

#include "features/story/story_api.h"

#include <stdexcept>

// The profile call stores nothing for an answer without a user name; that answer is still a failure here, so
// callers do not count it as a successful refresh.
QCoro::Task<> SelfRecordsSource::fromServer(QString username)
{
    const MemberProfile profile = co_await StoryApi::instance().getUserFromWeb(username);
    if (profile.user.username.isEmpty())
        throw std::runtime_error("profile answer without username");
}

SelfRecordsSource::Fetch SelfRecordsSource::orServer(Fetch fetch)
{
    return fetch ? std::move(fetch) : Fetch(fromServer);
}
