// Test videos of GStreamer's colour bars, and how to tell them on the screen: each bar in its colour, black around.
#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// Writes a video made by `pipeline` (GStreamer's test sources, encoders and a
// muxer, without the file sink) to `file`. Returns false on failure.
inline bool makeVideo(const QString &file, const QString &pipeline)
{
    QProcess make;
    const QString command = QStringLiteral("-q ") + pipeline + QStringLiteral(" ! filesink location=\"%1\"").arg(file);
    make.start(QStringLiteral("gst-launch-1.0"), QProcess::splitCommand(command));
    return make.waitForFinished(60000) && make.exitCode() == 0;
}

// Colours as a screen shows them after the picture's conversion and scaling.
inline bool nearColour(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 && qAbs(qBlue(a) - qBlue(b)) < 40;
}

// The colour bars ("smpte") fill `r` of `shot`: each of the seven bars of the
// pattern's upper part in its colour, at its place.
inline bool barsIn(const QImage &shot, const QRect &r)
{
    static const QRgb bars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                                qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};
    for (int i = 0; i < 7; ++i) {
        const QPoint at(r.left() + r.width() * (2 * i + 1) / 14, r.top() + r.height() / 3);
        if (!shot.rect().contains(at) || !nearColour(shot.pixel(at), bars[i]))
            return false;
    }
    return true;
}

inline bool blackAt(const QImage &shot, QPoint p)
{
    return nearColour(shot.pixel(p), qRgb(0, 0, 0));
}
