// Test functions that need a screen of their own size: a ctest entry of
// their own starts the X server at that size (KAVRO_XVFB_SCREEN) and names
// them. The test class lists them, separated by commas, in its class info
// "screenOfTheirOwn"; a run that names no test function runs all the others.
#pragma once

#include <QMetaMethod>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QStringList>

// The arguments for QTest::qExec: the command line as it is when it names a
// test function, else with the class's other test functions named.
inline QStringList testArgumentsWithoutOwnScreens(const QMetaObject &mo, int argc, char **argv)
{
    using namespace Qt::StringLiterals;
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int info = mo.indexOfClassInfo("screenOfTheirOwn");
    if (info < 0)
        return args;
    // Qt Test's options that take a value: that value names no function.
    static const QSet<QString> withValue{u"-o"_s,           u"-maxwarnings"_s,  u"-eventdelay"_s,
                                         u"-keydelay"_s,    u"-mousedelay"_s,   u"-seed"_s,
                                         u"-perfcounter"_s, u"-minimumvalue"_s, u"-minimumtotal"_s,
                                         u"-iterations"_s,  u"-median"_s,       u"-repeat"_s};
    for (int i = 1; i < args.size(); ++i) {
        if (withValue.contains(args[i]))
            ++i;
        else if (!args[i].startsWith(u'-'))
            return args; // a function named
    }
    const QStringList own = QString::fromLatin1(mo.classInfo(info).value()).split(u',', Qt::SkipEmptyParts);
    static const QSet<QString> notTests{u"initTestCase"_s, u"cleanupTestCase"_s, u"init"_s, u"cleanup"_s};
    for (int m = mo.methodOffset(); m < mo.methodCount(); ++m) {
        const QMetaMethod method = mo.method(m);
        const QString name = QString::fromLatin1(method.name());
        if (method.access() == QMetaMethod::Private && method.methodType() == QMetaMethod::Slot
            && method.parameterCount() == 0 && !name.endsWith(u"_data"_s) && !notTests.contains(name)
            && !own.contains(name))
            args << name;
    }
    return args;
}
