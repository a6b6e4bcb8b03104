// The handler guard's error handler.
#include "platform/core/guard.h"

#include <cstdio>

namespace {
HandlerGuard::ErrorHandler &installed()
{
    // Empty until setErrorHandler installs one; report then falls back to the standard error
    // stream.
    static HandlerGuard::ErrorHandler handler;
    return handler;
}
} // namespace

void HandlerGuard::setErrorHandler(ErrorHandler handler)
{
    installed() = std::move(handler);
}

void HandlerGuard::report(const Exception &error) noexcept
{
    try {
        if (installed()) {
            installed()(error);
            return;
        }
        std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
    } catch (...) {
        std::fputs("an error could not be reported\n", stderr);
    }
}
