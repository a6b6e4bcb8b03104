// What the picture readers share: raising their error, and the picture size limit.
#include "platform/graphics/picturecheck.h"
#include "platform/graphics/pictures.h"

#include "platform/core/exceptions.h"

using namespace Qt::StringLiterals;

namespace pictures {

[[noreturn]] void fail(const QString &message)
{
    throw EInvalidGraphic(message);
}

namespace {

// An empty string when the size is acceptable, else why not.
QString sizeProblem(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return u"bad picture size %1 x %2"_s.arg(width).arg(height);
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        return u"picture too large (%1 x %2)"_s.arg(width).arg(height);
    return {};
}

} // namespace

void checkSize(const QString &format, qint64 width, qint64 height)
{
    const QString problem = sizeProblem(width, height);
    if (!problem.isEmpty())
        fail(format + u": "_s + problem);
}

} // namespace pictures
