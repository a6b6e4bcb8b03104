// What a web page may do on the desktop: whether it is seen, when it may ask
// the user something, and where and under which name a file it offers is
// saved. The engine module keeps the pages and asks these rules through the
// WebPageRules it is handed with each view (platform/web/engine/webengine.h).
#pragma once

#include <QString>

class QWidget;
struct WebPageRules;

namespace WebRules {

// How many dialogs a page may show one after another before the next ones
// are answered unseen, until it is loaded again.
inline constexpr int kDialogsInRow = 3;

// Whether a page acts on the desktop: its view's window is shown (a minimised
// window is still shown). No view is not shown.
bool isShown(const QWidget *view);

// Whether a page may show a dialog now: it is shown, it is not waiting for
// the answer to another, and it has shown fewer than kDialogsInRow in a row
// since it was last loaded (`inRow`).
bool mayAsk(bool shown, bool asking, int inRow);

// The name a download is offered under: no folder parts, so that it stays in
// the folder it is saved to; no control or direction characters (each
// becomes "_"), which could make the name read otherwise than it is; and no
// leading dots or spaces nor trailing spaces, so that it is not hidden there
// (as browsers do). "download" when nothing is left.
QString safeFileName(QString name);

// The folder a download is offered in: the desktop's download folder, or the
// home folder when there is none; never the working directory.
QString downloadFolder();

// All of the above, as the engine module is handed them.
WebPageRules pageRules();

} // namespace WebRules
