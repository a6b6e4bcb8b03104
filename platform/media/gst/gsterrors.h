// Error classification: GStreamer's error messages turned into our codes, and the cause picked among several failures.
#pragma once

#include "platform/media/mediatypes.h"

#include <QByteArray>
#include <QStringList>

#include <gst/gst.h>

// What an error message means for the user, with any detail worth showing.
// `localName` is the file being played, in the file system's encoding: some
// failures are told apart only by asking the file system about it.
Media::Error classifyError(GstMessage *error, const QByteArray &localName);

// The factory of the sound sink an error message comes from ("pulsesink");
// empty when it does not come from a sound sink.
QByteArray audioSinkFactory(GstMessage *message);

// When one failure sets off others in other threads, their order on the bus is
// chance; the cause is the most telling of them. Whether `code` tells more
// than `than`.
bool tellsMore(Media::ErrorCode code, Media::ErrorCode than);

// The description of what a missing-plugin message asks for.
QString missingPluginText(GstMessage *message);

// A stream without its decoder does not stop the others (a film whose
// pictures cannot be decoded still sounds); only when nothing plays, that is
// when there is a failure, does the missing piece become the reason.
Media::Error blameMissingPlugins(Media::Error failure, QStringList missing);
