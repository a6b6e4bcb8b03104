// A program that leaves through exit() while its warm-up thread still has work:
// it must end with exit code 0, not abort.
#include "platform/core/warmup.h"

#include <chrono>
#include <cstdlib>
#include <thread>

int main()
{
    WarmUp::start();
    WarmUp::post([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    std::exit(0);
}
