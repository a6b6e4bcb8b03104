// TOpenDialog over Qt's own file dialog.
#include "platform/controls/dialogs.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>

#include <memory>

using namespace Qt::StringLiterals;

QStringList TOpenDialog::nameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << u"%1 (%2)"_s.arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    return out;
}

QString TOpenDialog::ownFolder() const
{
    const QFileInfo current(m_fileName);
    if (!m_fileName.isEmpty() && current.isAbsolute() && current.dir().exists())
        return current.dir().path();
    return m_initialDir;
}

QString TOpenDialog::startFolder() const
{
    // Without a folder of its own, the dialog shows Qt's choice: at the first
    // showing that is the working folder.
    const QString own = ownFolder();
    return own.isEmpty() ? QDir::currentPath() : own;
}

QList<std::function<bool()>> TOpenDialog::preparation() const
{
    // The icons of the file list: the first asks the icon theme, which Qt
    // reads once, then looks its icons up; drawn once, so that the picture
    // format plug-ins they are read with are loaded here too, not when the
    // list first paints.
    auto icons = [] {
        QFileIconProvider provider;
        provider.icon(QAbstractFileIconProvider::Folder).pixmap(16);
        provider.icon(QAbstractFileIconProvider::File).pixmap(16);
        return false;
    };
    // The "Type" column: the description of each file type the start folder
    // holds, which Qt reads from the type's own file of the MIME database
    // the first time, 64 names a step, at most 1024 names.
    auto types = [files = std::make_shared<QDirIterator>(startFolder(), QDir::Files),
                  left = std::make_shared<int>(1024)] {
        const QMimeDatabase mimeTypes;
        for (int n = 0; n < 64; ++n) {
            if (!files->hasNext() || --*left < 0)
                return false;
            mimeTypes.mimeTypeForFile(files->next(), QMimeDatabase::MatchExtension).comment();
        }
        return true;
    };
    return {icons, types};
}

bool TOpenDialog::Execute()
{
    QFileDialog dialog(QApplication::activeWindow(), m_title);
    // Qt's own dialog: the same on every desktop, and driven by keyboard alone.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((m_options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(nameFilters(m_filter));
    dialog.setDefaultSuffix(m_defaultExt);
    dialog.setSizeGripEnabled(bool(m_options & ofEnableSizing));
    // The start folder when the dialog has one of its own; otherwise Qt's
    // choice, which is the start folder at the first showing and where the
    // dialog was left after that.
    if (const QString own = ownFolder(); !own.isEmpty())
        dialog.setDirectory(own);
    // The name box starts with the current name, as it stands (a single space too).
    dialog.selectFile(m_fileName);
    dialog.setWindowModality(Qt::ApplicationModal);
    m_active = &dialog;
    const bool taken = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_active = nullptr;
    if (!taken)
        return false;
    m_fileName = QDir::toNativeSeparators(dialog.selectedFiles().first());
    return true;
}
