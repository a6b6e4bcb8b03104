// The media device's plain types, shared by the program and the media module: modes, notices, error codes, the wait bound.
#pragma once

#include <QString>

// No QObject here: the media module includes this header too, and it must
// see nothing of the program but these values.
namespace Media {

// The classic device modes, in their classic order.
enum Mode { NotReady, Stopped, Playing, Recording, Seeking, Paused, Open };

// How an operation that asked for a notice ended.
enum NotifyValue {
    Successful, // played to the end of the medium
    Superseded, // a newer play or resume took over the notice
    Aborted,    // pause, stop or a seek cut playback short
    Failure     // the playback service failed while playing
};

// Codes for errorText(). The numbers are ours; only their texts reach the user.
// They run without gaps from NoError up to ErrorCodeEnd, which is no code.
enum ErrorCode {
    NoError = 0,
    DeviceNotOpen = 1,
    FileNotFound,
    AccessDenied,
    ReadError,
    NotMediaFile,
    DamagedFile,
    MissingPlugin,
    OpenTimedOut,
    OperationTimedOut,
    EngineUnavailable,
    DeviceFailure,
    // Not a file that can be read through: refused before anything waits on it.
    NamedPipe,
    Socket,
    Device,
    // The sound server or device went away while the device was open.
    OutputLost,
    // Playback needs a sound output and none answers.
    OutputUnavailable,
    // A GIF picture: refused, as it is no sound or video.
    PictureFile,
    // The file opened, but a plug-in for one of its streams (its pictures,
    // say) is missing: the rest plays.
    PartlyPlayable,
    // No sound output answers: a medium with pictures plays them in silence.
    SilentPictures,
    ErrorCodeEnd
};

// The longest any blocking call waits for the playback service.
inline constexpr int WaitBoundMs = 10000;
// How long such a wait goes on at most before the program may repaint its windows.
inline constexpr int WaitSliceMs = 100;

// A failure as the media module reports it: the code, any detail worth showing
// after the code's own text, and the file's name where the failure concerns a
// file. The program turns it into the text the user reads.
struct Error
{
    ErrorCode code = NoError;
    QString detail;
    QString fileName;
};

// The text for an error code in the program's language; a failure that
// concerns a file names it when `fileName` is given. Part of the program only:
// the media module reports codes and leaves the words to the program.
QString errorText(int code, const QString &fileName = {});

} // namespace Media
