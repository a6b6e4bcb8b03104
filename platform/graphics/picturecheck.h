// What the picture readers share: raising their error, and the picture size limit.
#pragma once

#include <QString>

namespace pictures {

// Raises EInvalidGraphic with `message`.
[[noreturn]] void fail(const QString &message);

// Raises "<format>: ..." when the size is not positive or beyond the limits in pictures.h.
void checkSize(const QString &format, qint64 width, qint64 height);

} // namespace pictures
