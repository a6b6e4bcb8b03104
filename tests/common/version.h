// The release's version as people read it ("1.6 beta 2"), as the build
// defines it (the project's version and suffix in the top CMakeLists.txt):
// the windows' captions that name the version are compared with it, so that
// a caption left behind by a new release fails.
#pragma once

#include <QString>

inline QString versionText()
{
    return QStringLiteral(KAVRO_VERSION_TEXT);
}
