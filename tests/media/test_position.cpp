// Tests of the position clock on a scripted pipeline and a hand-set clock: when it queries, carries forward, holds and re-anchors.
#include "platform/media/gst/positionclock.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>

#include <cstdint>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the pipeline answers when its position cannot be told.
constexpr int NoAnswer = -1;

// One step of a script: a reading, or a start of playback, or a reset.
struct Step
{
    enum Kind { Read, Start, Reset } kind = Read;
    std::int64_t at = 0;  // the clock's time, ms
    bool playing = false; // for a reading: whether playback runs
    int pipelineMs = 0;   // what a query finds (NoAnswer: the query fails)
    int expected = 0;     // the reading
    bool queried = false; // whether the reading had to ask the pipeline
};
using Script = QList<Step>;

// A reading while playing, and whether it asks the pipeline.
Step playing(std::int64_t at, int pipelineMs, int expected, bool queried)
{
    return {Step::Read, at, true, pipelineMs, expected, queried};
}

// A reading while paused or stopped: always a query.
Step still(std::int64_t at, int pipelineMs, int expected)
{
    return {Step::Read, at, false, pipelineMs, expected, true};
}

// A reading that carries the position forward without a query; the pipeline
// would answer something else, so a query in its place shows.
Step carried(std::int64_t at, int expected)
{
    return {Step::Read, at, true, 77777, expected, false};
}

Step start(std::int64_t at)
{
    return {Step::Start, at, true, 0, 0, false};
}

Step reset()
{
    return {Step::Reset, 0, false, 0, 0, false};
}

// Playing from 1000 ms at time 0, seen to flow by a query at 300 ms: the
// opening of most scripts below.
Script flowingFrom1000()
{
    return {start(0), playing(0, 1000, 1000, true), playing(300, 1300, 1300, true), carried(301, 1301)};
}

} // namespace

Q_DECLARE_METATYPE(Script)

class TestPosition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<Script>("script");

        QTest::newRow("stopped: every reading is a query, taken as it is")
            << Script{still(0, 500, 500), still(10, 200, 200), still(20, 200, 200), still(1500, 900, 900)};
        QTest::newRow("a failed query leaves the position")
            << Script{still(0, 700, 700), still(10, NoAnswer, 700), start(20), playing(20, NoAnswer, 700, true),
                      playing(30, 720, 720, true)};
        QTest::newRow("the first reading after a start is a query, and so is every one until the pace is known")
            << Script{start(0), playing(0, 1000, 1000, true), playing(100, 1100, 1100, true),
                      playing(299, 1299, 1299, true), playing(300, 1300, 1300, true), carried(301, 1301)};
        QTest::newRow("the first query while playing anchors, even after a failed one")
            << Script{start(0), playing(0, NoAnswer, 0, true), playing(50, 1000, 1000, true),
                      playing(349, 1299, 1299, true), playing(350, 1300, 1300, true), carried(360, 1310)};
        QTest::newRow("flowing: carried forward for less than a second, then queried")
            << flowingFrom1000()
                   + Script{carried(800, 1800), carried(1299, 2299), playing(1300, 2300, 2300, true),
                            carried(1500, 2500)};
        QTest::newRow("a query behind by less than 50 ms does not move it back")
            << flowingFrom1000() + Script{carried(1299, 2299), playing(1300, 2251, 2299, true)};
        QTest::newRow("a query behind by 50 ms or more is taken")
            << flowingFrom1000() + Script{carried(1299, 2299), playing(1300, 2249, 2249, true)};
        QTest::newRow("carried forward from a lagging query, it does not go back either")
            << flowingFrom1000()
                   + Script{carried(1299, 2299), playing(1300, 2270, 2299, true), carried(1310, 2299),
                            carried(1340, 2310)};
        QTest::newRow("before the pace is known a query behind is taken")
            << Script{start(0), playing(0, 1000, 1000, true), playing(100, 990, 990, true)};
        QTest::newRow("a stall found by the next query ends carrying forward")
            << flowingFrom1000() + Script{playing(1300, 1300, 1301, true), playing(1400, 1300, 1300, true)};
        QTest::newRow("paused: queried as it is, even behind; resumed: anchored anew")
            << flowingFrom1000()
                   + Script{carried(400, 1400), still(450, 1380, 1380), still(900, 1380, 1380), start(1000),
                            playing(1000, 1380, 1380, true), playing(1100, 1480, 1480, true),
                            playing(1300, 1680, 1680, true), carried(1400, 1780)};
        QTest::newRow("a start while flowing anchors anew")
            << flowingFrom1000() + Script{start(500), playing(500, 1500, 1500, true), playing(600, 1600, 1600, true)};
        QTest::newRow("a reading while stopped forgets the anchor")
            << flowingFrom1000()
                   + Script{still(400, 1400, 1400), playing(410, 1410, 1410, true), playing(600, 1600, 1600, true),
                            playing(610, 1610, 1610, true), playing(710, 1710, 1710, true), carried(720, 1720)};
        QTest::newRow("reset: back at 0, the anchor gone")
            << flowingFrom1000()
                   + Script{reset(), playing(400, NoAnswer, 0, true), playing(410, 0, 0, true),
                            playing(600, 190, 190, true), playing(710, 300, 300, true), carried(720, 310)};
    }

    void rules()
    {
        QFETCH(Script, script);
        std::int64_t now = 0;
        std::optional<int> answer;
        int queries = 0;
        PositionClock clock(
            [&] {
                ++queries;
                return answer;
            },
            [&] { return now; });
        for (int i = 0; i < script.size(); ++i) {
            const Step &step = script.at(i);
            now = step.at;
            switch (step.kind) {
            case Step::Start:
                clock.started();
                continue;
            case Step::Reset:
                clock.reset();
                continue;
            case Step::Read:
                break;
            }
            answer = step.pipelineMs == NoAnswer ? std::nullopt : std::optional<int>(step.pipelineMs);
            const int before = queries;
            const int position = clock.read(step.playing);
            const QString where = u"step %1 at %2 ms"_s.arg(i).arg(step.at);
            QVERIFY2(position == step.expected,
                     qPrintable(where + u": read %1, expected %2"_s.arg(position).arg(step.expected)));
            QVERIFY2((queries > before) == step.queried,
                     qPrintable(where + (step.queried ? u": carried forward, expected a query"_s
                                                      : u": queried, expected to carry forward"_s)));
        }
    }

    // Over 300 ms, flowing needs a pace strictly within 5 % of the clock's.
    void paceBounds_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<bool>("flowing");
        QTest::newRow("stalled") << 0 << false;
        QTest::newRow("backwards") << -10 << false;
        QTest::newRow("5 % slow") << 285 << false;
        QTest::newRow("just within, slow") << 286 << true;
        QTest::newRow("the clock's pace") << 300 << true;
        QTest::newRow("just within, fast") << 314 << true;
        QTest::newRow("5 % fast") << 315 << false;
        QTest::newRow("double speed") << 600 << false;
    }

    void paceBounds()
    {
        QFETCH(int, moved);
        QFETCH(bool, flowing);
        std::int64_t now = 0;
        int pipelineMs = 1000;
        int queries = 0;
        PositionClock clock(
            [&] {
                ++queries;
                return std::optional<int>(pipelineMs);
            },
            [&] { return now; });
        clock.started();
        QCOMPARE(clock.read(true), 1000);
        now = 300;
        pipelineMs = 1000 + moved;
        QCOMPARE(clock.read(true), 1000 + moved);
        now = 400;
        pipelineMs = 5000;
        const int before = queries;
        const int position = clock.read(true);
        QCOMPARE(queries == before, flowing);
        QCOMPARE(position, flowing ? 1000 + moved + 100 : 5000);
    }

    // The clock a device gets by default: monotonic milliseconds that keep
    // pace with the system's.
    void steadyClockKeepsTime()
    {
        const PositionClock::Clock clock = PositionClock::steadyClock();
        QElapsedTimer timer;
        const std::int64_t first = clock();
        timer.start();
        std::int64_t last = first;
        QTRY_VERIFY([&] {
            const std::int64_t now = clock();
            const bool forward = now >= last;
            last = now;
            return forward && now - first >= 50;
        }());
        const std::int64_t elapsed = timer.elapsed();
        QVERIFY2(qAbs((last - first) - elapsed) <= 20, qPrintable(u"%1 ms against %2"_s.arg(last - first).arg(elapsed)));
    }
};

QTEST_GUILESS_MAIN(TestPosition)
#include "test_position.moc"
