// The rules a web page keeps on the desktop, asked by the engine module.
#include "platform/web/webrules.h"

#include "platform/web/engine/webengine.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace WebRules {

bool isShown(const QWidget *view)
{
    // A null view counts as not shown; otherwise only the view's top-level window is checked, so a
    // hidden view inside a visible window still counts as shown.
    return view && view->window()->isVisible();
}

bool mayAsk(bool shown, bool asking, int inRow)
{
    // With kDialogsInRow at 3, an inRow of 0, 1 or 2 lets a shown page that is not asking show a
    // dialog, and 3 or more refuses it.
    return shown && !asking && inRow < kDialogsInRow;
}

QString safeFileName(QString name)
{
    // Backslashes become slashes first so that "dir\\a.txt" also loses its folder in the next
    // step; a name ending in a slash leaves nothing and so becomes "download".
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'_';
    // Leading dots and spaces are skipped and trimmed() then drops trailing spaces, so " ..a.txt "
    // becomes "a.txt".
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start].isSpace()))
        ++start;
    name = name.mid(start).trimmed();
    return name.isEmpty() ? u"download"_s : name;
}

QString downloadFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QDir::homePath();
}

WebPageRules pageRules()
{
    WebPageRules rules;
    rules.isShown = isShown;
    rules.mayAsk = mayAsk;
    rules.safeFileName = safeFileName;
    rules.downloadFolder = downloadFolder;
    return rules;
}

} // namespace WebRules
