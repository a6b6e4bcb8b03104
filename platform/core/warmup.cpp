// The warm-up thread and its queue of jobs.
#include "platform/core/warmup.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
struct Queue
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool open = false;
    std::thread thread;

    // Takes no more jobs; the thread ends once those it has are done.
    void close()
    {
        {
            std::lock_guard lock(mutex);
            open = false;
        }
        wake.notify_one();
    }

    void closeAndJoin()
    {
        close();
        if (thread.joinable())
            thread.join();
    }

    // A process that ends without the application's orderly end (exit() from
    // somewhere) still lets the thread finish: a thread left joinable here
    // would abort the exit.
    ~Queue() { closeAndJoin(); }
};

Queue &queue()
{
    static Queue q;
    return q;
}

void runJobs()
{
    Queue &q = queue();
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(q.mutex);
            q.wake.wait(lock, [&] { return !q.jobs.empty() || !q.open; });
            if (q.jobs.empty())
                return;
            job = std::move(q.jobs.front());
            q.jobs.pop_front();
        }
        // Work done ahead is only a head start: whoever needs its result does
        // the work again where it failed.
        try {
            job();
        } catch (...) {
        }
    }
}
} // namespace

namespace WarmUp {

void start()
{
    Queue &q = queue();
    std::lock_guard lock(q.mutex);
    if (q.open || q.thread.joinable())
        return;
    q.open = true;
    q.thread = std::thread(runJobs);
}

bool post(std::function<void()> job)
{
    Queue &q = queue();
    {
        std::lock_guard lock(q.mutex);
        if (!q.open)
            return false;
        q.jobs.push_back(std::move(job));
    }
    q.wake.notify_one();
    return true;
}

void close()
{
    queue().close();
}

void join()
{
    queue().closeAndJoin();
}

} // namespace WarmUp
