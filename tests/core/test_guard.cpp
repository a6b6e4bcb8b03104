// The handler guard on its own, linked with the core layer alone: what escapes a handler reaches the one error handler, and the caller goes on.
#include "platform/core/guard.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

class TestGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { HandlerGuard::setErrorHandler({}); }

    // Each kind of error that can escape a handler, and what the error
    // handler is told of it; a handler that ends normally tells nothing.
    void whatEscapesIsReported_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("className");
        QTest::newRow("nothing") << 0 << QString() << QString();
        QTest::newRow("our error") << 1 << u"No MCI device open"_s << u"EMCIDeviceError"_s;
        QTest::newRow("a standard error") << 2 << u"out of range"_s << u"Exception"_s;
        QTest::newRow("anything else") << 3 << u"Unknown error"_s << u"Exception"_s;
    }
    void whatEscapesIsReported()
    {
        QFETCH(int, kind);
        QFETCH(QString, reported);
        QFETCH(QString, className);
        // What happened, in order: the handler up to its failure, the error
        // handler, and the caller once the guard has returned.
        QStringList trace;
        QString toldClass;
        HandlerGuard::setErrorHandler([&](const Exception &e) {
            trace << u"told: "_s + e.message();
            toldClass = e.className();
        });
        bool escaped = false;
        try {
            HandlerGuard::run([&trace, kind] {
                trace << u"handler"_s;
                switch (kind) {
                case 1:
                    throw EMCIDeviceError(u"No MCI device open"_s);
                case 2:
                    throw std::out_of_range("out of range");
                case 3:
                    throw 42;
                default:
                    break;
                }
                trace << u"handler ends"_s;
            });
            trace << u"caller goes on"_s;
        } catch (...) {
            escaped = true;
        }
        QVERIFY2(!escaped, "the error escaped the guard");
        // The error is told before the guard returns, once, and the caller
        // then goes on with its next statement.
        const QStringList expected = reported.isNull()
                                         ? QStringList{u"handler"_s, u"handler ends"_s, u"caller goes on"_s}
                                         : QStringList{u"handler"_s, u"told: "_s + reported, u"caller goes on"_s};
        QCOMPARE(trace, expected);
        QCOMPARE(toldClass, className);
    }

    // An error handler that itself throws does not take the caller down.
    void aFailingErrorHandlerIsContained()
    {
        int calls = 0;
        HandlerGuard::setErrorHandler([&](const Exception &) {
            ++calls;
            throw std::runtime_error("box failed");
        });
        HandlerGuard::run([] { throw Exception(u"first"_s); });
        HandlerGuard::run([] { throw Exception(u"second"_s); });
        // Both reached it, and this line runs (an escape would end the process).
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestGuard)
#include "test_guard.moc"
