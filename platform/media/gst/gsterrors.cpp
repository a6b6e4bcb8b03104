// Error classification: GStreamer's error domains and codes mapped to ours, with the file system asked where GStreamer cannot tell.
#include "platform/media/gst/gsterrors.h"

#include <gst/pbutils/pbutils.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Media;

namespace {

// Whether the message comes from a sink of the given kind ("Audio", "Video"),
// as its element factory classifies it. The sink may sit inside an automatic
// sink's bin; the message names the real one.
bool fromSink(GstMessage *message, const char *kind)
{
    GstObject *source = GST_MESSAGE_SRC(message);
    if (!source || !GST_IS_ELEMENT(source))
        return false;
    GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(source));
    const gchar *klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    return klass && strstr(klass, "Sink") && strstr(klass, kind);
}

} // namespace

QByteArray audioSinkFactory(GstMessage *message)
{
    if (!fromSink(message, "Audio"))
        return {};
    GstElementFactory *factory = gst_element_get_factory(GST_ELEMENT(GST_MESSAGE_SRC(message)));
    return QByteArray(GST_OBJECT_NAME(factory));
}

Media::Error classifyError(GstMessage *message, const QByteArray &localName)
{
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const auto done = [&error](ErrorCode code, bool withText = false) {
        Media::Error result{code, withText ? QString::fromUtf8(error->message) : QString(), {}};
        g_clear_error(&error);
        return result;
    };
    // A sound sink that fails had no server or card to talk to; its own words
    // ("Connection refused") follow ours.
    if (fromSink(message, "Audio"))
        return done(OutputUnavailable, true);
    if (error->domain == GST_RESOURCE_ERROR) {
        switch (error->code) {
        case GST_RESOURCE_ERROR_NOT_FOUND:
            return done(FileNotFound);
        case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
            return done(AccessDenied);
        case GST_RESOURCE_ERROR_OPEN_READ:
        case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
        case GST_RESOURCE_ERROR_READ:
        case GST_RESOURCE_ERROR_SEEK: {
            // The file source reports every failed open alike; the reason is
            // only in its debug text, so ask the file system ourselves.
            struct stat info = {};
            if (::stat(localName.constData(), &info) != 0)
                return done(errno == EACCES ? AccessDenied : FileNotFound);
            if (S_ISDIR(info.st_mode))
                return done(NotMediaFile);
            if (::access(localName.constData(), R_OK) != 0 && errno == EACCES)
                return done(AccessDenied);
            return done(ReadError);
        }
        default:
            break;
        }
    } else if (error->domain == GST_STREAM_ERROR) {
        switch (error->code) {
        case GST_STREAM_ERROR_TYPE_NOT_FOUND: // also what an empty file gives
            return done(NotMediaFile);
        case GST_STREAM_ERROR_WRONG_TYPE:
            // From the decoding bin, the whole file is of no playable kind (a
            // text file); from a demuxer or parser, the file looked like its
            // format at first and then broke (a WAV cut inside its header).
            return done(GST_IS_BIN(GST_MESSAGE_SRC(message)) ? NotMediaFile : DamagedFile);
        case GST_STREAM_ERROR_CODEC_NOT_FOUND:
            return done(MissingPlugin, true);
        case GST_STREAM_ERROR_FAILED: // a recognised stream that gave no data
        case GST_STREAM_ERROR_DECODE:
        case GST_STREAM_ERROR_DEMUX:
        case GST_STREAM_ERROR_FORMAT:
        case GST_STREAM_ERROR_DECRYPT:
            return done(DamagedFile);
        default:
            break;
        }
    } else if (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) {
        return done(MissingPlugin);
    }
    return done(DeviceFailure, true);
}

namespace {

// Lower is more telling: a missing piece explains everything after it, a file
// that cannot be read explains why nothing in it could be recognised, and so on.
int causeRank(ErrorCode code)
{
    switch (code) {
    case MissingPlugin:
        return 0;
    case FileNotFound:
    case AccessDenied:
    case ReadError:
    case OutputLost:
    case OutputUnavailable:
        return 1;
    case NotMediaFile:
        return 2;
    case DamagedFile:
        return 3;
    default:
        return 4;
    }
}

} // namespace

bool tellsMore(ErrorCode code, ErrorCode than)
{
    return causeRank(code) < causeRank(than);
}

QString missingPluginText(GstMessage *message)
{
    gchar *what = gst_missing_plugin_message_get_description(message);
    QString text = QString::fromUtf8(what);
    g_free(what);
    return text;
}

Media::Error blameMissingPlugins(Media::Error failure, QStringList missing)
{
    if (failure.code != NoError && !missing.isEmpty()) {
        missing.removeDuplicates();
        failure.code = MissingPlugin;
        failure.detail = missing.join(u", "_s);
    }
    return failure;
}
