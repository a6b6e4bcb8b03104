// The handler guard: every event handler runs through it, and whatever error
// escapes a handler goes to the one error handler installed at start-up.
#pragma once

#include "platform/core/exceptions.h"

#include <functional>

namespace HandlerGuard {

using ErrorHandler = std::function<void(const Exception &)>;

// Installs the handler that is told of every error escaping a guarded
// handler (the application's error box); an empty one restores the default,
// which writes the message to the standard error stream.
void setErrorHandler(ErrorHandler handler);

// Hands `error` to the installed error handler; never throws.
void report(const Exception &error) noexcept;

// Runs `handler`; an error that escapes it is reported, and the caller goes on.
template<class F>
void run(F &&handler) noexcept
{
    try {
        handler();
    } catch (const Exception &e) {
        report(e);
    } catch (const std::exception &e) {
        report(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(Exception(QStringLiteral("Unknown error")));
    }
}

} // namespace HandlerGuard
