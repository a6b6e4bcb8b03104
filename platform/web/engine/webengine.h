// The interface between TWebBrowser and the web engine module, which is loaded
// after the player's first paint so that the engine stays off the start-up path.
#pragma once

#include <QtPlugin>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// What a web view reports back to its TWebBrowser, on the UI thread.
struct WebViewEvents
{
    std::function<void()> downloadBegin;
    std::function<void()> downloadComplete;
    // A page offers a file: the handler may set the flag to cancel it.
    std::function<void(bool &cancel)> fileDownload;
};

// What a view's page may do on the desktop, decided by the web layer (each one
// set): the module asks these and keeps only the state they are asked about.
struct WebPageRules
{
    // Whether the page is seen: `view` (the engine's view, or its window) is
    // in a window that is shown.
    std::function<bool(const QWidget *view)> isShown;
    // Whether the page may show a dialog now: whether it is `shown`, whether
    // it is `asking` already, and how many dialogs it has shown in a row
    // since it was last loaded (`inRow`).
    std::function<bool(bool shown, bool asking, int inRow)> mayAsk;
    // The name a file the page offers under `offered` is saved under.
    std::function<QString(const QString &offered)> safeFileName;
    // The folder the user is first offered to save a file in.
    std::function<QString()> downloadFolder;
};

// One browser view, owned by the TWebBrowser that asked for it.
class WebView
{
public:
    virtual ~WebView() = default;
    virtual QWidget *widget() = 0;
    // Loads the address into this view and returns at once.
    virtual void navigate(const QUrl &url) = 0;
    virtual QUrl url() const = 0;
};

class WebEngineFactory
{
public:
    virtual ~WebEngineFactory() = default;
    virtual WebView *createView(QWidget *parent, WebViewEvents events, WebPageRules rules) = 0;
    // Where the engine keeps the files it makes for a while (the first bytes
    // of a download it is told to drop, before it drops them): a folder of
    // the program's own, removed with it. Programs the engine starts (the
    // desktop's opener of other addresses) still get the desktop's own
    // temporary folder.
    virtual void setTemporaryFolder(const QString &folder) = 0;
};

#define KavroWebEngineFactory_iid "example.kavro.WebEngineFactory/3"
Q_DECLARE_INTERFACE(WebEngineFactory, KavroWebEngineFactory_iid)
