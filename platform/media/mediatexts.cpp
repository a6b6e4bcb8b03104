// The media device's error and state texts (translated) and device types by extension: the program's side only.
#include "platform/media/mediadevice.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString MediaDevice::deviceTypeFor(const QString &fileName)
{
    // The classic devices by extension. The default device plays whatever the
    // installed GStreamer plugins can decode, so unknown extensions get it too.
    static const struct
    {
        QStringView extension;
        QStringView deviceType;
    } table[] = {
        {u"wav", u"waveaudio"},
        {u"mid", u"sequencer"},
        {u"midi", u"sequencer"},
        {u"rmi", u"sequencer"},
        {u"cda", u"cdaudio"},
        {u"avi", u"avivideo"},
    };
    const QString extension = QFileInfo(fileName).suffix();
    for (const auto &row : table) {
        if (extension.compare(row.extension, Qt::CaseInsensitive) == 0)
            return row.deviceType.toString();
    }
    return u"mpegvideo"_s;
}

namespace {
// The error texts, in English, translated at the moment they are asked for.
// A failure that concerns a file has a second text that names it. "No MCI
// device open" is the classic device's own text and stays as it is in every
// language, so it is not offered for translation. The context stays
// "MediaDevice": the translations know the texts under that name.
struct ErrorTexts
{
    int code;
    const char *plain;
    const char *naming; // %1: the file's name
};

constexpr ErrorTexts errorTexts[] = {
    {Media::NoError, QT_TRANSLATE_NOOP("MediaDevice", "No error"), nullptr},
    {Media::DeviceNotOpen, nullptr, nullptr},
    {Media::FileNotFound,
     QT_TRANSLATE_NOOP("MediaDevice", "Cannot find the file. Make sure the path and file name are correct"),
     QT_TRANSLATE_NOOP("MediaDevice", "Cannot find the file \"%1\". Make sure the path and file name are correct")},
    {Media::AccessDenied, QT_TRANSLATE_NOOP("MediaDevice", "Cannot open the file: permission denied"),
     QT_TRANSLATE_NOOP("MediaDevice", "Cannot open the file \"%1\": permission denied")},
    {Media::ReadError, QT_TRANSLATE_NOOP("MediaDevice", "Cannot read the file"),
     QT_TRANSLATE_NOOP("MediaDevice", "Cannot read the file \"%1\"")},
    {Media::NotMediaFile, QT_TRANSLATE_NOOP("MediaDevice", "The file is not a media file"),
     QT_TRANSLATE_NOOP("MediaDevice", "The file \"%1\" is not a media file")},
    {Media::DamagedFile, QT_TRANSLATE_NOOP("MediaDevice", "The file is damaged or cannot be decoded"),
     QT_TRANSLATE_NOOP("MediaDevice", "The file \"%1\" is damaged or cannot be decoded")},
    {Media::MissingPlugin,
     QT_TRANSLATE_NOOP("MediaDevice", "A GStreamer plug-in needed to play this file is missing"),
     QT_TRANSLATE_NOOP("MediaDevice", "A GStreamer plug-in needed to play the file \"%1\" is missing")},
    {Media::OpenTimedOut,
     QT_TRANSLATE_NOOP("MediaDevice", "The file did not become ready to play within %2 seconds"),
     QT_TRANSLATE_NOOP("MediaDevice", "The file \"%1\" did not become ready to play within %2 seconds")},
    {Media::OperationTimedOut,
     QT_TRANSLATE_NOOP("MediaDevice", "The media device did not respond within %2 seconds"), nullptr},
    {Media::EngineUnavailable,
     QT_TRANSLATE_NOOP("MediaDevice", "The playback service (GStreamer) is not available"), nullptr},
    {Media::DeviceFailure, QT_TRANSLATE_NOOP("MediaDevice", "The media device reported an error"), nullptr},
    {Media::NamedPipe, QT_TRANSLATE_NOOP("MediaDevice", "The name is a named pipe, not a media file"),
     QT_TRANSLATE_NOOP("MediaDevice", "\"%1\" is a named pipe, not a media file")},
    {Media::Socket, QT_TRANSLATE_NOOP("MediaDevice", "The name is a socket, not a media file"),
     QT_TRANSLATE_NOOP("MediaDevice", "\"%1\" is a socket, not a media file")},
    {Media::Device, QT_TRANSLATE_NOOP("MediaDevice", "The name is a device, not a media file"),
     QT_TRANSLATE_NOOP("MediaDevice", "\"%1\" is a device, not a media file")},
    {Media::OutputLost,
     QT_TRANSLATE_NOOP("MediaDevice",
                       "The sound output was lost: the sound server or device stopped answering. Playback "
                       "stopped where it was"),
     nullptr},
    {Media::OutputUnavailable,
     QT_TRANSLATE_NOOP("MediaDevice", "No sound output is available: the sound server or device does not answer"),
     nullptr},
    {Media::PictureFile, QT_TRANSLATE_NOOP("MediaDevice", "The file is a GIF picture, not a sound or video file"),
     QT_TRANSLATE_NOOP("MediaDevice", "The file \"%1\" is a GIF picture, not a sound or video file")},
    {Media::PartlyPlayable,
     QT_TRANSLATE_NOOP("MediaDevice",
                       "Part of the file cannot be played: a GStreamer plug-in it needs is missing. The rest plays"),
     QT_TRANSLATE_NOOP("MediaDevice", "Part of the file \"%1\" cannot be played: a GStreamer plug-in it needs is "
                                      "missing. The rest plays")},
    {Media::SilentPictures,
     QT_TRANSLATE_NOOP("MediaDevice",
                       "No sound output is available: the sound server or device does not answer. The pictures play "
                       "without sound"),
     nullptr},
};
} // namespace

QString Media::errorText(int code, const QString &fileName)
{
    if (code == DeviceNotOpen)
        return u"No MCI device open"_s;
    for (const ErrorTexts &row : errorTexts) {
        if (row.code != code)
            continue;
        const bool named = row.naming && !fileName.isEmpty();
        const QString text = QCoreApplication::translate("MediaDevice", named ? row.naming : row.plain);
        const QString seconds = QString::number(WaitBoundMs / 1000);
        // The name only, not the folders: that is what the user picked. Both
        // places are filled in one pass, so a "%2" in a name stays as it is.
        if (named)
            return text.contains(u"%2"_s) ? text.arg(QFileInfo(fileName).fileName(), seconds)
                                          : text.arg(QFileInfo(fileName).fileName());
        return text.contains(u"%2"_s) ? text.arg(seconds) : text;
    }
    return QCoreApplication::translate("MediaDevice", "Unknown error code");
}

QString MediaDevice::stateText() const
{
    if (!isOpen())
        return {};
    // The name only, as in the error texts: that is what the user picked.
    const QString name = QFileInfo(fileName()).fileName();
    switch (mode()) {
    case Playing: return QCoreApplication::translate("MediaDevice", "Playing: %1").arg(name);
    case Paused: return QCoreApplication::translate("MediaDevice", "Paused: %1").arg(name);
    case Stopped: return QCoreApplication::translate("MediaDevice", "Stopped: %1").arg(name);
    default: return QCoreApplication::translate("MediaDevice", "Opened: %1").arg(name);
    }
}
