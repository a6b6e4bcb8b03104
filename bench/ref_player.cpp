// The playback reference: exactly the work a player of this kind must do while a file plays, and nothing else: a bare
// 640x70 window, a playbin playing the file, the position asked every 100 ms, and a 457x29 bar repainted with its
// percentage each time the whole percentage changes.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gst/gst.h>

#include <algorithm>

namespace {
const QRect kBar(176, 31, 457, 29);
} // namespace

class Window : public QWidget
{
public:
    int percent = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(kBar, Qt::white);
        painter.fillRect(QRect(kBar.topLeft(), QSize(kBar.width() * percent / 100, kBar.height())), Qt::lightGray);
        painter.drawText(kBar, Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    gst_init(&argc, &argv);
    if (argc < 2)
        return 2;
    Window window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(28, 111, 640, 70);
    window.show();
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    const QByteArray uri = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), nullptr);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        gint64 position = 0, duration = 0;
        if (!gst_element_query_position(playbin, GST_FORMAT_TIME, &position)
            || !gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration) || duration <= 0)
            return;
        const int percent = int(std::clamp<gint64>(position * 100 / duration, 0, 100));
        if (percent != window.percent) {
            window.percent = percent;
            window.update(kBar);
        }
    });
    tick.start(100);
    const int code = app.exec();
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return code;
}
