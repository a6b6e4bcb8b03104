// The start-up reference: a bare Qt program showing a frameless 640x70 window;
// with the argument --share-gl it also sets Qt::AA_ShareOpenGLContexts, as a
// Qt program with a web view usually does (the GL driver then loads before the
// first paint); with --text it also draws "0%" in the default font, the least
// a window with any text pays for its fonts.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

class Window : public QWidget
{
public:
    bool text = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 251, 240));
        if (text)
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("0%"));
        static bool marked = false;
        if (!marked) {
            marked = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-paint %lld\n", qint64(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            // For profiling the start alone (callgrind): end right here.
            if (qEnvironmentVariableIsSet("KAVRO_EXIT_AT_FIRST_PAINT"))
                std::_Exit(0);
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--share-gl") == 0)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Window w;
    w.text = argc > 1 && qstrcmp(argv[1], "--text") == 0;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.setGeometry(28, 111, 640, 70);
    w.show();
    return app.exec();
}
