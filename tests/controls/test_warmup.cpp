// The warm-up thread: jobs in the order handed over, results and errors carried
// back, nothing taken once closed, and the first look of a gauge drawn there.
#include "platform/controls/gauges.h"
#include "platform/core/warmup.h"

#include <QPainter>
#include <QTest>
#include <atomic>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

class TestWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { WarmUp::start(); }
    void cleanup() { WarmUp::join(); }

    void jobsRunInOrderOffThisThread()
    {
        std::vector<int> order;
        std::atomic<bool> elsewhere = true;
        const auto self = std::this_thread::get_id();
        for (int i = 0; i < 50; ++i)
            QVERIFY(WarmUp::post([&, i] {
                order.push_back(i);
                if (std::this_thread::get_id() == self)
                    elsewhere = false;
            }));
        WarmUp::join();
        QCOMPARE(order.size(), size_t(50));
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        QVERIFY(elsewhere);
    }

    // A job's error reaches whoever waits for its result, and the jobs after
    // it still run.
    void errorsAreCarriedBack()
    {
        auto failing = WarmUp::ahead([]() -> int { throw std::runtime_error("no"); });
        auto next = WarmUp::ahead([] { return 42; });
        QVERIFY(failing.valid() && next.valid());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.get());
        QCOMPARE(next.get(), 42);
    }

    // Closed, or never started: nothing is taken, and the caller does the work.
    void nothingTakenOnceClosed()
    {
        WarmUp::close();
        std::atomic<bool> ran = false;
        QVERIFY(!WarmUp::post([&] { ran = true; }));
        QVERIFY(!WarmUp::ahead([] { return 1; }).valid());
        WarmUp::join();
        QVERIFY(!ran);
        // Started again, it takes jobs again.
        WarmUp::start();
        QCOMPARE(WarmUp::ahead([] { return 7; }).get(), 7);
    }

    // The gauge's first paint is its look as it is then: the look drawn ahead
    // when nothing changed since the form set the gauge up, and a fresh one
    // when something did (never the stale picture).
    void gaugeFirstPaint_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("unchanged") << QString() << 1.0;
        QTest::newRow("progress moved") << u"progress"_s << 1.0;
        QTest::newRow("font changed") << u"font"_s << 1.0;
        QTest::newRow("colour changed") << u"colour"_s << 1.0;
        QTest::newRow("resized") << u"size"_s << 1.0;
        QTest::newRow("painted at twice the density") << QString() << 2.0;
    }
    void gaugeFirstPaint()
    {
        QFETCH(QString, change);
        QFETCH(qreal, scale);
        // Held back until the change is made, so the picture drawn ahead is
        // surely of the look before it.
        std::promise<void> release;
        QVERIFY(WarmUp::post([gate = release.get_future().share()] { gate.wait(); }));
        TGauge g;
        g.SetBounds(0, 0, 457, 29);
        g.setForeColor(QColor(192, 192, 192));
        g.setBackColor(Qt::white);
        g.Font()->setName(u"System"_s);
        g.Font()->setHeight(-13);
        g.setProgress(30);
        g.Loaded();
        if (change == u"progress")
            g.setProgress(70);
        else if (change == u"font")
            g.Font()->setHeight(-20);
        else if (change == u"colour")
            g.setForeColor(Qt::red);
        else if (change == u"size")
            g.SetBounds(0, 0, 300, 29);
        release.set_value();
        QImage painted(qRound(g.Width() * scale), qRound(g.Height() * scale), QImage::Format_RGB32);
        painted.setDevicePixelRatio(scale);
        painted.fill(Qt::green);
        {
            QPainter p(&painted);
            g.Paint(p);
        }
        const QImage expected = g.render(scale);
        QCOMPARE(painted.size(), expected.size());
        QVERIFY2(painted == expected.convertToFormat(painted.format()), "the first paint is not the gauge as it is");
    }
};

QTEST_MAIN(TestWarmUp)
#include "test_warmup.moc"
