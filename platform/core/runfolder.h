// A folder of this run alone, for what the program keeps only while it runs.
#pragma once

#include <QString>

// Made under the user's runtime folder (XDG_RUNTIME_DIR: private to the user
// and emptied at logout) where there is one, else under the system's
// temporary folder, and removed with everything in it when the object goes.
// The run holds a lock on it for as long as it lives, so that a run ended
// without its end (SIGKILL, a crash, a power cut) leaves a folder nobody holds:
// making a new one first removes every such folder of the same name prefix.
class RunFolder
{
public:
    explicit RunFolder(const QString &prefix);
    ~RunFolder();
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // The folder ("" when none could be made).
    QString path() const { return m_path; }

    // Where run folders are made: the runtime folder when it is a folder of
    // this user's that can be written, else the system's temporary folder as
    // Qt finds it, else /tmp (Qt finds none when TMPDIR names a missing folder).
    static QString base();
    // Removes the folders of runs in `base` ("<prefix>-XXXXXX", marked as a
    // run's folder) that belong to this user and that no living run holds;
    // returns how many. Nothing else is touched, however it is named.
    static int removeAbandoned(const QString &base, const QString &prefix);

private:
    QString m_path;
    int m_lock = -1;
};
