// The names the program goes by on the buses, made from the application's own names: bus names and
// object paths D-Bus accepts, for this product and for others. Links the desktop layer alone.
#include "platform/desktop/identity.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What D-Bus accepts: a well-known bus name has two or more
// elements, none starting with a digit; an object path's elements are never empty.
bool validBusName(const QString &name)
{
    static const QRegularExpression re(u"^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"_s);
    return name.size() <= 255 && re.match(name).hasMatch();
}

bool validObjectPath(const QString &path)
{
    static const QRegularExpression re(u"^(/[A-Za-z0-9_]+)+$"_s);
    return re.match(path).hasMatch();
}

} // namespace

class TestIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void busName_data()
    {
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<QString>("busName");
        QTest::newRow("the program") << u"Kavro"_s << u"org.mpris.MediaPlayer2.kavro"_s;
        QTest::newRow("spaces and signs") << u"My Player+"_s << u"org.mpris.MediaPlayer2.my_player_"_s;
        QTest::newRow("a leading digit") << u"2Play"_s << u"org.mpris.MediaPlayer2._2play"_s;
        QTest::newRow("not ASCII") << u"Плеер"_s << u"org.mpris.MediaPlayer2._____"_s;
        QTest::newRow("empty") << QString() << u"org.mpris.MediaPlayer2._"_s;
    }
    void busName()
    {
        QFETCH(QString, applicationName);
        QFETCH(QString, busName);
        const QString made = DesktopIdentity::mprisBusName(applicationName);
        QCOMPARE(made, busName);
        QVERIFY2(validBusName(made), qPrintable(made));
    }

    void trackPath_data()
    {
        QTest::addColumn<QString>("desktopFileName");
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("the program") << u"example.kavro.Kavro"_s << u"Kavro"_s << u"/example/kavro/Track/"_s;
        QTest::newRow("a longer domain") << u"org.example.tools.Player"_s << u"Player"_s
                                         << u"/org/example/tools/Track/"_s;
        QTest::newRow("a hyphen") << u"com.my-site.App"_s << u"App"_s << u"/com/my_site/Track/"_s;
        QTest::newRow("no domain") << u"Kavro"_s << u"Other"_s << u"/kavro/Track/"_s;
        QTest::newRow("no desktop file name") << QString() << u"My Player"_s << u"/my_player/Track/"_s;
        QTest::newRow("empty elements") << u"example..kavro.Kavro."_s << u"Kavro"_s << u"/example/kavro/Track/"_s;
    }
    void trackPath()
    {
        QFETCH(QString, desktopFileName);
        QFETCH(QString, applicationName);
        QFETCH(QString, prefix);
        const QString made = DesktopIdentity::trackPathPrefix(desktopFileName, applicationName);
        QCOMPARE(made, prefix);
        const QString track = made + u"7"_s;
        QVERIFY2(validObjectPath(track), qPrintable(track));
    }

    // The running application's names are the ones read: another name gives
    // other bus names, nothing of this program's stays.
    void fromTheApplication()
    {
        QCoreApplication::setApplicationName(u"Kavro"_s);
        QGuiApplication::setDesktopFileName(u"example.kavro.Kavro"_s);
        QCOMPARE(DesktopIdentity::mprisBusName(), u"org.mpris.MediaPlayer2.kavro"_s);
        QCOMPARE(DesktopIdentity::trackPathPrefix(), u"/example/kavro/Track/"_s);
        QCOMPARE(DesktopIdentity::inhibitorName(), u"Kavro"_s);

        QCoreApplication::setApplicationName(u"Tuner"_s);
        QGuiApplication::setDesktopFileName(u"org.example.Tuner"_s);
        QCOMPARE(DesktopIdentity::mprisBusName(), u"org.mpris.MediaPlayer2.tuner"_s);
        QCOMPARE(DesktopIdentity::trackPathPrefix(), u"/org/example/Track/"_s);
        QCOMPARE(DesktopIdentity::inhibitorName(), u"Tuner"_s);
    }
};

QTEST_MAIN(TestIdentity)
#include "test_identity.moc"
