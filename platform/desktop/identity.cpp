// DesktopIdentity: bus names and object paths cleaned from the application's own names.
#include "platform/desktop/identity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// One element of a bus name or an object path: D-Bus allows only ASCII letters,
// digits and '_' (and, in bus names, '-', left out here for both), never empty.
QString cleanElement(const QString &text)
{
    QString element;
    element.reserve(text.size());
    for (QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        element.append(plain ? c : u'_');
    }
    return element.isEmpty() ? u"_"_s : element;
}

} // namespace

namespace DesktopIdentity {

QString mprisBusName(const QString &applicationName)
{
    QString element = cleanElement(applicationName.toLower());
    // An element of a bus name may not start with a digit.
    if (element.front().isDigit())
        element.prepend(u'_');
    return u"org.mpris.MediaPlayer2."_s + element;
}

QString mprisBusName()
{
    return mprisBusName(QCoreApplication::applicationName());
}

QString trackPathPrefix(const QString &desktopFileName, const QString &applicationName)
{
    QStringList parts = desktopFileName.split(u'.', Qt::SkipEmptyParts);
    if (parts.size() > 1)
        parts.removeLast();
    else if (parts.isEmpty())
        parts = {applicationName.toLower()};
    else
        parts = {parts.front().toLower()};
    QString path;
    for (const QString &part : std::as_const(parts))
        path += u'/' + cleanElement(part);
    return path + u"/Track/"_s;
}

QString trackPathPrefix()
{
    return trackPathPrefix(QGuiApplication::desktopFileName(), QCoreApplication::applicationName());
}

QString inhibitorName()
{
    return QCoreApplication::applicationName();
}

} // namespace DesktopIdentity
