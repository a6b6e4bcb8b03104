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

    // A process that ends without the application's orderly end (exit() from
    // somewhere) still lets the thread finish: a thread left joinable here
    // would abort the exit.
    ~Queue()
    {
        {
            std::lock_guard lock(mutex);
            open = false;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
    }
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
    Queue &q = queue();
    {
        std::lock_guard lock(q.mutex);
        q.open = false;
    }
    q.wake.notify_one();
}

void join()
{
    close();
    Queue &q = queue();
    if (q.thread.joinable())
        q.thread.join();
}

} // namespace WarmUp
