// The open dialog's reference: a bare Qt program with a frameless 640x70 window
// that shows Qt's own file dialog, set up as the player's, when Ins is pressed.
// It prints the same marks as the player with its benchmark marks on: first-paint,
// key-ins, dialog-paint, dialog-hide and longest-stall.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>

static qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

static void mark(const char *name, qint64 ns = monotonicNs())
{
    std::printf("%s %lld\n", name, ns);
    std::fflush(stdout);
}

// The longest time the event loop went without reaching a 5 ms timer since the
// last Ins.
static QElapsedTimer stallClock;
static qint64 lastTick = 0, longestStall = 0;

class DialogWatch : public QObject
{
public:
    bool shown = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            shown = true;
        else if (event->type() == QEvent::Paint && shown) {
            shown = false;
            mark("dialog-paint");
        } else if (event->type() == QEvent::Hide) {
            std::printf("longest-stall %lld\n", std::max(longestStall, stallClock.nsecsElapsed() - lastTick));
            longestStall = 0;
            mark("dialog-hide");
        }
        return false;
    }
};

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), QColor(255, 251, 240));
        static bool marked = false;
        if (!marked) {
            marked = true;
            mark("first-paint");
            auto *timer = new QTimer(this);
            timer->setTimerType(Qt::PreciseTimer);
            timer->setInterval(5);
            stallClock.start();
            connect(timer, &QTimer::timeout, this, [] {
                const qint64 now = stallClock.nsecsElapsed();
                longestStall = std::max(longestStall, now - lastTick);
                lastTick = now;
            });
            timer->start();
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Insert || event->isAutoRepeat())
            return QWidget::keyPressEvent(event);
        const qint64 now = monotonicNs();
        std::printf("longest-stall %lld\n", std::max(longestStall, stallClock.nsecsElapsed() - lastTick));
        longestStall = 0;
        mark("key-ins", now);
        QFileDialog dialog(this, QStringLiteral("Open"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("Files (*.*)")});
        dialog.setDefaultSuffix(QStringLiteral("MP3"));
        dialog.setSizeGripEnabled(true);
        dialog.setWindowModality(Qt::ApplicationModal);
        DialogWatch watch;
        dialog.installEventFilter(&watch);
        dialog.exec();
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.setWindowTitle(QStringLiteral("Kavro"));
    w.setGeometry(28, 111, 640, 70);
    w.show();
    return app.exec();
}
