// RunFolder: a folder of the run's own, locked while the run lives, and the
// removal of those left by runs that did not end in order.
#include "platform/core/runfolder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// An open descriptor of `path` holding its lock, or -1 when another process
// holds it (or the folder cannot be opened). The lock is the kernel's: it goes
// with the last descriptor, however the process ends.
int lockFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Marks a folder made by RunFolder: only a folder that holds it is ever
// removed as abandoned, whatever else is named like one.
const char *const kMark = ".run";

// A folder this user may keep a private folder in.
bool usableBase(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString RunFolder::base()
{
    // The runtime folder counts only as the desktop makes it: the user's own.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st = {};
    if (usableBase(runtime) && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 && st.st_uid == ::getuid())
        return runtime;
    const QString temp = QDir::tempPath();
    return usableBase(temp) ? temp : u"/tmp"_s;
}

int RunFolder::removeAbandoned(const QString &base, const QString &prefix)
{
    int removed = 0;
    const QDir dir(base);
    // Exactly "<prefix>-" and six characters, in this case (QDir matches
    // names regardless of case unless told), and marked as a run's.
    const QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::CaseSensitive;
    for (const QString &name : dir.entryList({prefix + u"-??????"_s}, filters)) {
        const QString path = dir.filePath(name);
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const QByteArray mark = QFile::encodeName(path + u'/' + QLatin1StringView(kMark));
        if (::lstat(mark.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        // Held: its run lives. Free: its run is gone, and the lock taken here
        // keeps a run that starts meanwhile from taking the folder.
        const int fd = lockFolder(path);
        if (fd < 0)
            continue;
        removed += QDir(path).removeRecursively();
        ::close(fd);
    }
    return removed;
}

RunFolder::RunFolder(const QString &prefix)
{
    const QString where = base();
    removeAbandoned(where, prefix);
    // Made under a hidden name, which the removal above passes over, and
    // given its own only once it is locked: no other run's start can find it
    // free in between.
    QByteArray draft = QFile::encodeName(QDir(where).filePath(u"."_s + prefix + u"-XXXXXX"_s));
    if (!::mkdtemp(draft.data()))
        return;
    const QString made = QFile::decodeName(draft);
    const int fd = lockFolder(made);
    QFile mark(made + u'/' + QLatin1StringView(kMark));
    if (fd >= 0 && !mark.open(QIODevice::WriteOnly)) {
        ::close(fd);
        QDir(made).removeRecursively();
        return;
    }
    mark.close();
    const QString path = QDir(where).filePath(QFileInfo(made).fileName().mid(1));
    if (fd < 0 || ::rename(draft.constData(), QFile::encodeName(path).constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        QDir(made).removeRecursively();
        return;
    }
    m_path = path;
    m_lock = fd;
}

RunFolder::~RunFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    if (m_lock >= 0)
        ::close(m_lock);
}
