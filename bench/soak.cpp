// Soak: open/play/stop cycles over good and bad files, then long playback with
// the progress tick at its real rate; prints memory (RSS) and open file
// descriptors along the way so that growth shows, and fails when either grows
// past its goal once the first cycles have set up what stays.
#include "platform/app/application.h"
#include "platform/graphics/graphics.h"
#include "player/SDIMAIN.h"
#include "../tests/common/media.h"
#include "goal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

static long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.simplified().split(' ').value(1).toLong();
    return -1;
}

static int openFds()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The first cycles set up what stays for the program's life (GStreamer's
// registry and thread pools, the pictures' and fonts' caches): growth is
// measured from the end of these on.
constexpr int WarmUpCycles = 50;
// What each cycle after the warm-up, and each minute of playback after the
// first, may add: a little memory (the allocator's and the caches' own ups and
// downs; measured here, a cycle adds about 3 KiB and a minute nothing) and no
// open files. A leak of a pipeline or a sink per cycle, or of anything per
// progress tick, passes either by far.
constexpr double CycleGrowthGoalKiB = 16;
constexpr double MinuteGrowthGoalKiB = 256;
constexpr double FdsGrowthGoal = 0;
#ifdef __SANITIZE_ADDRESS__
// Under AddressSanitizer freed memory waits in its quarantine and the RSS grows
// with it: there the leak check is LeakSanitizer's, at the end.
constexpr bool RssCounts = false;
#else
constexpr bool RssCounts = true;
#endif

static void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TPicture::RegisterPngAndJpeg();
    const int cycles = argc > 1 ? atoi(argv[1]) : 500;
    const int playSeconds = argc > 2 ? atoi(argv[2]) : 600;
    QTemporaryDir dir;
    const QStringList good{dir.filePath(QStringLiteral("a.wav")), dir.filePath(QStringLiteral("b.ogg")),
                           dir.filePath(QStringLiteral("c.mp3"))};
    makeTone(good[0], 2, QStringLiteral("wavenc"));
    makeTone(good[1], 2, QStringLiteral("vorbisenc ! oggmux"));
    makeTone(good[2], 2, QStringLiteral("lamemp3enc ! id3v2mux"));
    const QString bad = dir.filePath(QStringLiteral("noise.mp3"));
    writeBytes(bad, QByteArray(20000, 'x'));
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    writeBytes(empty, {});

    Application->CreateForm(Form1);
    Form1->setVisible(true);
    spin(300);
    Form1->setCaption(QStringLiteral("Kavro (open file)"));
    Form1->Timer1->setEnabled(true);
    int failures = 0;
    std::printf("cycle 0: RSS %ld KiB, fds %d\n", rssKiB(), openFds());
    long warmRss = -1;
    int warmFds = -1;
    for (int i = 1; i <= cycles; ++i) {
        const QString file = i % 4 == 0 ? bad : i % 9 == 0 ? empty : good[i % 3];
        Form1->MediaPlayer1->setFileName(file);
        try {
            Form1->MediaPlayer1->Open();
            Form1->Gauge1->setMaxValue(Form1->MediaPlayer1->Length());
            Form1->N31Click(nullptr);
            spin(30);
            Form1->N33Click(nullptr);
        } catch (const Exception &) {
            ++failures;
        }
        spin(5);
        if (i == WarmUpCycles || i == cycles) {
            // Measured with no device open, at the warm-up as at the end.
            Form1->MediaPlayer1->Close();
            spin(5);
        }
        if (i == WarmUpCycles) {
            warmRss = rssKiB();
            warmFds = openFds();
        }
        if (i % 50 == 0)
            std::printf("cycle %d: RSS %ld KiB, fds %d\n", i, rssKiB(), openFds());
        std::fflush(stdout);
    }
    std::printf("%d cycles, %d refused opens as expected\n", cycles, failures);
    bool within = true;
    if (cycles > WarmUpCycles) {
        const double grown = double(rssKiB() - warmRss) / (cycles - WarmUpCycles);
        const int added = openFds() - warmFds;
        std::printf("after the warm-up: RSS grew %.1f KiB a cycle (goal <= %.0f), fds added %d (goal <= %.0f)\n",
                    grown, CycleGrowthGoalKiB, added, FdsGrowthGoal);
        within = (!RssCounts || withinGoal("RSS growth (KiB) a cycle after the warm-up", grown, CycleGrowthGoalKiB, 1))
                 && within;
        within = withinGoal("open file descriptors added over the cycles after the warm-up", double(added),
                            FdsGrowthGoal, 0)
                 && within;
    }
    if (playSeconds > 0) {
        const QString longFile = dir.filePath(QStringLiteral("long.ogg"));
        makeTone(longFile, playSeconds + 5, QStringLiteral("vorbisenc ! oggmux"));
        Form1->MediaPlayer1->setFileName(longFile);
        Form1->MediaPlayer1->Open();
        Form1->Gauge1->setMaxValue(Form1->MediaPlayer1->Length());
        Form1->N31Click(nullptr);
        long firstMinuteRss = -1;
        int firstMinuteFds = -1;
        for (int minute = 0; minute * 60 < playSeconds; ++minute) {
            spin(qMin(60, playSeconds - minute * 60) * 1000);
            std::printf("playing %d s: RSS %ld KiB, fds %d, gauge %d%%\n", qMin((minute + 1) * 60, playSeconds),
                        rssKiB(), openFds(), Form1->Gauge1->PercentDone());
            std::fflush(stdout);
            if (minute == 0) {
                firstMinuteRss = rssKiB();
                firstMinuteFds = openFds();
            }
        }
        if (playSeconds > 60) {
            const double grown = double(rssKiB() - firstMinuteRss) * 60 / (playSeconds - 60);
            const int added = openFds() - firstMinuteFds;
            std::printf("after the first minute: RSS grew %.1f KiB a minute (goal <= %.0f), "
                        "fds added %d (goal <= %.0f)\n",
                        grown, MinuteGrowthGoalKiB, added, FdsGrowthGoal);
            within = (!RssCounts
                      || withinGoal("RSS growth (KiB) a minute of playback after the first", grown,
                                    MinuteGrowthGoalKiB, 1))
                     && within;
            within = withinGoal("open file descriptors added over the playback after its first minute", double(added),
                                FdsGrowthGoal, 0)
                     && within;
        }
    }
    return within ? 0 : 1;
}
