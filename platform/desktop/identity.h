// The names the program goes by on the desktop's buses, made from the application's name and its desktop file name.
#pragma once

#include <QString>

// Nothing here is written into the desktop layer: the application names itself
// (QCoreApplication::applicationName(), QGuiApplication::desktopFileName())
// and these read it, so another product on the same layer gets names of its own.
// Each comes in two forms: from the running application, and from given names
// (for the tests).
namespace DesktopIdentity {

// The MPRIS bus name: org.mpris.MediaPlayer2.<application name in lower case>,
// its characters that a bus name may not hold made '_' ("Kavro":
// org.mpris.MediaPlayer2.kavro).
QString mprisBusName(const QString &applicationName);
QString mprisBusName();

// Where the track ids live: the desktop file name's domain (the reverse-DNS
// name without its last element, which names the program) as an object path,
// with "/Track/" after it ("example.kavro.Kavro": /example/kavro/Track/). A
// desktop file name without a domain gives its one element, an empty one the
// application's name, in lower case.
QString trackPathPrefix(const QString &desktopFileName, const QString &applicationName);
QString trackPathPrefix();

// The name logind shows for the program's inhibitor lock: the application's name.
QString inhibitorName();

} // namespace DesktopIdentity
