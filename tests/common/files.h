// What lies below a folder, for tests that check that nothing was written there.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Every file and folder below `dir`, hidden ones too, at any depth.
inline QStringList filesUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}
