// The main() of our Qt Test programs: a TApplication instead of a bare
// QApplication; functions that need a screen of their own run only when named
// (ownscreen.h).
#pragma once

#include "ownscreen.h"
#include "platform/app/application.h"

#include <QTest>

#define KAVRO_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char *argv[])                                                              \
    {                                                                                             \
        TApplication app(argc, argv);                                                             \
        app.setTitle(QStringLiteral("Kavro"));                                                    \
        TestClass test;                                                                           \
        const QStringList args = testArgumentsWithoutOwnScreens(*test.metaObject(), argc, argv);  \
        return QTest::qExec(&test, args);                                                         \
    }
