#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

// A coroutine lambda reads its captures from its closure. A double handed to a page state as a service slot lives in
// that state, and a test that destroys the state while the double waits would have the double resume in freed
// memory. `keptFake(lambda)` gives a slot whose every call holds the closure until its coroutine ends.
namespace kept_fake_detail {

template <typename F, typename... A>
requires std::is_void_v<typename std::invoke_result_t<F&, A...>::value_type> std::invoke_result_t<F&, A...>
run(std::shared_ptr<F> fake, A... args)
{
    co_await (*fake)(std::move(args)...);
}

template <typename F, typename... A>
requires(!std::is_void_v<typename std::invoke_result_t<F&, A...>::value_type>) std::invoke_result_t<F&, A...> run(
    std::shared_ptr<F> fake, A... args)
{
    co_return co_await (*fake)(std::move(args)...);
}

} // namespace kept_fake_detail

template <typename F>
auto keptFake(F fake)
{
    return [held = std::make_shared<F>(std::move(fake))]<typename... A>(A&&... args) {
        return kept_fake_detail::run(held, std::decay_t<A>(std::forward<A>(args))...);
    };
}
