// The warm-up thread: work done ahead on the other core while the UI thread
// builds the application object and the windows, so that the first paint finds
// it ready. Jobs run one at a time, in the order they were handed over.
#pragma once

#include <functional>
#include <future>
#include <memory>

namespace WarmUp {

// Starts the thread (once); it takes jobs until close().
void start();
// Hands `job` over, to run after those before it. False when no warm-up thread
// takes jobs (never started, or closed): the caller then does the work itself.
bool post(std::function<void()> job);
// Takes no more jobs; the thread ends once those it has are done.
void close();
// Closes, and waits for the thread to end.
void join();

// `work` done ahead: its result, or the error it raised, once done; an invalid
// future when there is no warm-up thread to do it.
template<class F>
auto ahead(F work) -> std::shared_future<decltype(work())>
{
    using Result = decltype(work());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::shared_future<Result> result = task->get_future().share();
    if (!post([task] { (*task)(); }))
        return {};
    return result;
}

} // namespace WarmUp
