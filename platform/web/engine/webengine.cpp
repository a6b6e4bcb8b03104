// The web engine module: Qt WebEngine views behind the WebView interface.
#include "platform/web/engine/webengine.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <functional>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class View;
class Page;

// Every page of the module, for the renderer processes they share. (Never
// destroyed: the module's factory, which may still look, goes after statics.)
QSet<Page *> &pages()
{
    static auto *all = new QSet<Page *>;
    return *all;
}

// The module's own texts, in the desktop's language where a translation is
// installed (the call sites mark them for lupdate).
QString text(const char *source)
{
    return QCoreApplication::translate("WebPage", source);
}

// A page's words in a box: no control or direction characters (which could
// make an address read otherwise than it is), and no longer than `max`
// characters (its beginning and its end are kept).
QString shownText(QString words, qsizetype max = 300)
{
    for (QChar &c : words)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar::ReplacementCharacter;
    if (words.size() > max)
        words = words.left(max * 2 / 3) + u'\u2026' + words.right(max / 3);
    return words;
}

// Whether the engine shows pages of this address's kind itself; any other
// address (mailto:, tel:, ssh:, ...) is another program's.
bool shownByTheEngine(const QUrl &url)
{
    static const QSet<QString> schemes = {u"http"_s, u"https"_s,      u"data"_s,         u"blob"_s,
                                          u"about"_s, u"file"_s,      u"filesystem"_s,   u"view-source"_s,
                                          u"qrc"_s,   u"chrome"_s,    u"chrome-error"_s, u"devtools"_s};
    return schemes.contains(url.scheme().toLower());
}

// The desktop's temporary folder (TMPDIR) as the program found it, while the
// engine's own is set in its place: Chromium makes its temporary files in
// TMPDIR, read anew for each. Programs the pages start get the desktop's.
struct DesktopTemp
{
    bool replaced = false, wasSet = false;
    QByteArray value;
};
DesktopTemp &desktopTemp()
{
    static DesktopTemp temp;
    return temp;
}

// Runs `start` (which starts another program) with the desktop's TMPDIR.
void withDesktopTemp(const std::function<void()> &start)
{
    const DesktopTemp &temp = desktopTemp();
    if (!temp.replaced)
        return start();
    const QByteArray engine = qgetenv("TMPDIR");
    if (temp.wasSet)
        qputenv("TMPDIR", temp.value);
    else
        qunsetenv("TMPDIR");
    start();
    qputenv("TMPDIR", engine);
}

// --- Pages at rest -----------------------------------------------------------
// A page whose window is hidden rests: it is frozen (its timers, loads and
// animations stop), and its renderer process is stopped outright (SIGSTOP)
// while every page it serves rests, since freezing does not interrupt a
// script that never returns (a frozen page's while (true) {} kept a core
// busy). Its state stays: showing the window continues the process and thaws
// the page where it was. Stopped processes are continued when their pages go,
// and all of them when the program ends.

QSet<qint64> &stoppedRenderers()
{
    static auto *stopped = new QSet<qint64>; // never destroyed, as pages()
    return *stopped;
}
bool endingRenderers = false;

// A process that outlives the program only to continue the renderers it left
// stopped: were the program killed (or did it crash) while a page rested, its
// renderer would stay stopped for good (a killed program's stopped renderer
// was seen to stay). It is told each renderer stopped ("+ pid") and continued
// ("- pid") on its standard input; when that input ends (the program is gone)
// it continues those still stopped, which then end, their browser gone. An
// orderly end has continued them all before.
class Warden
{
public:
    // Whether the warden has been told (and so a renderer may be stopped).
    static bool tell(char sign, qint64 pid)
    {
        QProcess *warden = process();
        if (!warden)
            return false;
        warden->write(QByteArray(1, sign) + ' ' + QByteArray::number(pid) + '\n');
        return warden->waitForBytesWritten(1000);
    }

private:
    static QProcess *process()
    {
        // Made with the first renderer stopped; never destroyed, so that it
        // sees the program's end as the end of its input.
        static QProcess *warden = [] {
            auto *p = new QProcess;
            p->setStandardOutputFile(QProcess::nullDevice());
            p->setStandardErrorFile(QProcess::nullDevice());
            p->start(u"/bin/sh"_s, {u"-c"_s, u"stopped=' '\n"
                                             "while read -r sign pid; do\n"
                                             "  case $sign in\n"
                                             "    +) stopped=\"$stopped$pid \" ;;\n"
                                             "    -) rest=' '; for p in $stopped; do [ \"$p\" = \"$pid\" ] || rest=\"$rest$p \"; done; stopped=$rest ;;\n"
                                             "  esac\n"
                                             "done\n"
                                             "for pid in $stopped; do kill -CONT \"$pid\" 2>/dev/null; done\n"_s});
            p->waitForStarted();
            return p;
        }();
        return warden->state() == QProcess::Running ? warden : nullptr;
    }
};

void updateRenderers();

void continueRenderers()
{
    for (const qint64 pid : std::as_const(stoppedRenderers())) {
        ::kill(pid_t(pid), SIGCONT);
        Warden::tell('-', pid);
    }
    stoppedRenderers().clear();
}

// Watches a page's window while one of the page's dialogs is up: hiding the
// window (its close button) cancels the dialog, as closing a browser tab does,
// and activating the window brings the dialog forward, as for a modal one.
class DialogWatch : public QObject
{
public:
    DialogWatch(QWidget *window, QDialog *dialog) : m_window(window), m_dialog(dialog)
    {
        window->installEventFilter(this);
    }
    ~DialogWatch() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_dialog)
            return false;
        // (A minimised window is hidden too, but still shown.)
        if (event->type() == QEvent::Hide && m_window && !m_window->isVisible())
            m_dialog->reject();
        else if (event->type() == QEvent::WindowActivate && m_dialog->isVisible())
            m_dialog->activateWindow();
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_dialog;
};

// The page of a view. Its script dialogs (alert, confirm, prompt, and the
// question before leaving it) show only while its window is shown, modal to
// that window alone; unseen, each is answered at once (an alert as read, the
// others as cancelled). The dialog texts are Qt's and the engine's own, so
// they come in the desktop's language. The module's own questions (where to
// save a file, whether to open a link in another program) and its reports
// (a download that failed) follow the same rules. Whether it is shown and
// whether it may ask now are the web layer's rules, handed in with the view;
// the page keeps what they are asked about (its dialogs in a row, whether one
// is up). It goes with its engine view, which its View owns.
class Page : public QWebEnginePage
{
public:
    Page(QWebEngineView *view, View *owner, WebPageRules rules)
        : QWebEnginePage(view), m_view(view), m_owner(owner), m_rules(std::move(rules))
    {
        pages().insert(this);
        // Another program's address is only followed from a user's click (the
        // engine's default, kept whatever its default becomes); even then the
        // user is asked first (acceptNavigationRequest).
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
        connect(this, &QWebEnginePage::linkHovered, this, [this](const QString &link) { m_hoveredLink = QUrl(link); });
        // The user's last input into the view, mouse or keys: the view's
        // input goes to a widget of its own, made when the page first shows.
        view->installEventFilter(this);
        connect(this, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
        connect(this, &QWebEnginePage::loadFinished, this, [this](bool) {
            m_loading = false;
            restIfHidden();
        });
        connect(this, &QWebEnginePage::visibleChanged, this, [this](bool visible) {
            if (visible)
                wake();
            else
                restIfHidden();
        });
        connect(this, &QWebEnginePage::renderProcessPidChanged, this, [] { updateRenderers(); });
        // A hidden page that does not finish loading rests all the same.
        m_loadingTimer.setSingleShot(true);
        m_loadingTimer.setInterval(kLoadingUnseenMs);
        connect(&m_loadingTimer, &QTimer::timeout, this, [this] { rest(); });
    }
    ~Page() override
    {
        pages().remove(this);
        m_resting = false;
        updateRenderers();
    }

    bool resting() const { return m_resting; }
    // The View this page is the page of (none once that is going).
    View *owner() const { return m_owner; }
    void forgetOwner() { m_owner = nullptr; }
    const WebPageRules &rules() const { return m_rules; }
    // Whether someone looks at the page: a page acts on the desktop only then.
    bool shown() const { return m_rules.isShown(m_view.data()); }

    // Makes a resting page run again (its window shows, or it is to load an address).
    void wake()
    {
        m_loadingTimer.stop();
        if (!m_resting)
            return;
        m_resting = false;
        updateRenderers();
        setLifecycleState(LifecycleState::Active);
    }

    // Asks where to save a file that the page offers, in `folder` under
    // `name`; the path chosen, or "" when the user did not choose or the page
    // may not ask.
    QString askWhereToSave(const QString &folder, const QString &name)
    {
        if (!mayAsk())
            return {};
        auto *dialog = new QFileDialog(m_view->window());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDirectory(folder);
        dialog->selectFile(name);
        QPointer<QFileDialog> answer(dialog);
        QString chosen;
        const bool saved = ask(dialog, [&] {
            if (!answer || answer->result() != QDialog::Accepted)
                return false;
            chosen = answer->selectedFiles().value(0);
            return !chosen.isEmpty();
        });
        return saved ? chosen : QString();
    }

    // Tells the user that the file at `path` could not be saved, and why.
    void tellDownloadFailed(const QString &path, const QString &reason)
    {
        if (!mayAsk())
            return;
        auto *box = new QMessageBox(QMessageBox::Warning, text(QT_TRANSLATE_NOOP("WebPage", "Download Failed - %1")).arg(shownText(url().toString())),
                                    text(QT_TRANSLATE_NOOP("WebPage", "The file %1 could not be saved: %2."))
                                        .arg(shownText(QDir::toNativeSeparators(path)), shownText(reason)),
                                    QMessageBox::Ok, m_view->window());
        box->setTextFormat(Qt::PlainText);
        ask(box);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!shownByTheEngine(url)) {
            // Another program's address: the engine would start that program
            // at once (through the desktop) on a true answer. Only a link the
            // user clicked or chose with the keys may be followed, and only
            // once the user has agreed; the engine is told no either way.
            // (A script's navigation comes here only within a user's click
            // or key press, and then as a link clicked too: it is told by the
            // link under the mouse, which is another or none.)
            if (type == NavigationTypeLinkClicked && shown() && byTheUser(url))
                QTimer::singleShot(0, this, [this, url] { askToOpen(url); });
            return false;
        }
        // A page loaded again may ask again. (Not on loadStarted: a load
        // that follows one still running does not report its start.)
        if (isMainFrame)
            m_inRow = 0;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
            break;
        case QEvent::MouseButtonPress:
            m_lastInputKeys = false;
            break;
        case QEvent::KeyPress:
            m_lastInputKeys = true;
            break;
        default:
            break;
        }
        return false;
    }

    void javaScriptAlert(const QUrl &, const QString &msg) override
    {
        if (!mayAsk())
            return;
        auto *box = new QMessageBox(QMessageBox::Information, title("Javascript Alert - %1"), msg, QMessageBox::Ok,
                                    m_view->window());
        box->setTextFormat(Qt::PlainText);
        ask(box);
    }

    bool javaScriptConfirm(const QUrl &, const QString &msg) override
    {
        const bool leaving = msg == QCoreApplication::translate(
                                        "QWebEnginePage",
                                        "Are you sure you want to leave this page? Changes that you made may not be saved.");
        if (!mayAsk()) {
            // A page that has lost its dialogs has lost with them the right to
            // keep the user on it; one nobody looks at stays as it is.
            return leaving && shown() && !m_asking;
        }
        auto *box = new QMessageBox(QMessageBox::Information, title("Javascript Confirm - %1"), msg,
                                    QMessageBox::Ok | QMessageBox::Cancel, m_view->window());
        box->setTextFormat(Qt::PlainText);
        QPointer<QMessageBox> answer(box);
        return ask(box, [&] { return answer && answer->clickedButton() == answer->button(QMessageBox::Ok); });
    }

    bool javaScriptPrompt(const QUrl &, const QString &msg, const QString &defaultValue, QString *result) override
    {
        if (!mayAsk())
            return false;
        auto *dialog = new QInputDialog(m_view->window());
        dialog->setWindowTitle(title("Javascript Prompt - %1"));
        dialog->setLabelText(msg);
        if (auto *label = dialog->findChild<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        dialog->setTextValue(defaultValue);
        QPointer<QInputDialog> answer(dialog);
        return ask(dialog, [&] {
            if (!answer || answer->result() != QDialog::Accepted)
                return false;
            if (result)
                *result = answer->textValue();
            return true;
        });
    }

private:
    // How long a hidden page may go on loading before it rests all the same.
    static constexpr int kLoadingUnseenMs = 10000;

    QString title(const char *text) const
    {
        return QCoreApplication::translate("UIDelegatesManager", text).arg(url().toString());
    }

    bool mayAsk() const { return m_rules.mayAsk(shown(), m_asking, m_inRow); }

    // Whether a navigation to `url` comes from the user: the link under the
    // mouse when it was clicked, or what the keys chose.
    bool byTheUser(const QUrl &url) const
    {
        return m_lastInputKeys || (!m_hoveredLink.isEmpty() && m_hoveredLink.toEncoded() == url.toEncoded());
    }

    // Asks whether to open `url` in the program the desktop has for it, and
    // opens it there on yes.
    void askToOpen(const QUrl &url)
    {
        if (!mayAsk())
            return;
        const QString scheme = url.scheme().toLower();
        const QString question = scheme == u"mailto"_s ? text(QT_TRANSLATE_NOOP("WebPage", "Open this link in an e-mail program?"))
                                 : scheme == u"tel"_s  ? text(QT_TRANSLATE_NOOP("WebPage", "Open this link in a telephone program?"))
                                                       : text(QT_TRANSLATE_NOOP("WebPage", "Open this link in the program for \"%1\" addresses?"))
                                                            .arg(shownText(scheme, 40));
        auto *box = new QMessageBox(QMessageBox::Question, text(QT_TRANSLATE_NOOP("WebPage", "Open in Another Program - %1")).arg(shownText(this->url().toString())),
                                    question + u"\n\n"_s + shownText(url.toString()), QMessageBox::Yes | QMessageBox::No,
                                    m_view->window());
        box->setTextFormat(Qt::PlainText);
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        QPointer<QMessageBox> answer(box);
        if (ask(box, [&] { return answer && answer->clickedButton() == answer->button(QMessageBox::Yes); }))
            withDesktopTemp([&] { QDesktopServices::openUrl(url); });
    }

    // Shows `dialog` modal to the page's window alone and waits for the answer:
    // meanwhile the window's contents take no input, but the window still
    // moves and closes, and every other window answers as before. Closing the
    // window cancels the dialog. Returns what `answered` reads from the
    // dialog once it has gone; false when the window went first.
    bool ask(QDialog *dialog, const std::function<bool()> &answered = {})
    {
        ++m_inRow;
        m_asking = true;
        QPointer<QDialog> guard(dialog);
        QPointer<QWidget> window = m_view->window();
        QList<QPointer<QWidget>> blocked;
        for (QWidget *w : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isEnabled()) {
                w->setEnabled(false);
                blocked.append(w);
            }
        {
            DialogWatch watch(window, dialog);
            QEventLoop loop;
            connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
            connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
            dialog->setWindowModality(Qt::NonModal);
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
            loop.exec(QEventLoop::DialogExec);
        }
        for (const QPointer<QWidget> &w : std::as_const(blocked))
            if (w)
                w->setEnabled(true);
        const bool result = m_rules.isShown(window.data()) && guard && (!answered || answered());
        delete guard.data();
        m_asking = false;
        // A window closed while its page asked: the page rests once the
        // engine has had the answer.
        QTimer::singleShot(0, this, [this] { restIfHidden(); });
        return result;
    }

    // Lets a hidden page rest, once it has loaded (a page that goes on
    // loading rests after kLoadingUnseenMs all the same) and is not asking.
    void restIfHidden()
    {
        if (m_resting || isVisible())
            return;
        if (m_loading) {
            if (!m_loadingTimer.isActive())
                m_loadingTimer.start();
            return;
        }
        rest();
    }

    void rest()
    {
        m_loadingTimer.stop();
        if (m_resting || isVisible() || m_asking)
            return;
        m_resting = true;
        setLifecycleState(LifecycleState::Frozen);
        updateRenderers();
    }

    QPointer<QWebEngineView> m_view;
    View *m_owner;
    const WebPageRules m_rules;
    // The dialogs shown one after another since the page was last loaded.
    int m_inRow = 0;
    bool m_asking = false;
    bool m_loading = false;
    bool m_resting = false;
    QTimer m_loadingTimer;
    QUrl m_hoveredLink;
    bool m_lastInputKeys = false;
};

// Stops each renderer process all of whose pages rest, and continues the
// others that were stopped (among them those that no page uses any more).
void updateRenderers()
{
    QHash<qint64, bool> allResting;
    if (!endingRenderers)
        for (const Page *page : std::as_const(pages())) {
            const qint64 pid = page->renderProcessPid();
            if (pid <= 0 || pid == ::getpid())
                continue;
            auto it = allResting.find(pid);
            if (it == allResting.end())
                allResting.insert(pid, page->resting());
            else
                *it = *it && page->resting();
        }
    QSet<qint64> &stopped = stoppedRenderers();
    for (auto it = stopped.begin(); it != stopped.end();) {
        if (!allResting.value(*it)) {
            ::kill(pid_t(*it), SIGCONT);
            Warden::tell('-', *it);
            it = stopped.erase(it);
        } else {
            ++it;
        }
    }
    // (Without a warden, pages only freeze.)
    for (auto it = allResting.cbegin(); it != allResting.cend(); ++it)
        if (it.value() && !stopped.contains(it.key()) && Warden::tell('+', it.key())) {
            if (::kill(pid_t(it.key()), SIGSTOP) == 0)
                stopped.insert(it.key());
            else
                Warden::tell('-', it.key());
        }
}

// Which file or folder a path names: its device, inode and time of birth
// (inodes are given again at once); all 0 for none.
using FileId = std::array<quint64, 4>;
FileId fileId(const QString &path)
{
    struct statx st = {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    return {quint64(st.stx_dev_major) << 32 | st.stx_dev_minor, st.stx_ino, quint64(st.stx_btime.tv_sec),
            st.stx_btime.tv_nsec};
}

// Removes what a download that failed left of the file at `path`: the
// engine's partial file, the file itself when it was not there before, and
// its folder when that is empty and not the one that was there (the engine
// makes a folder gone meanwhile again).
void removePartial(const QString &path, bool existedBefore, const FileId &folder)
{
    QFile::remove(path + u".download"_s);
    QFile::remove(path + u".crdownload"_s);
    if (!existedBefore)
        QFile::remove(path);
    const QString dir = QFileInfo(path).path();
    if (fileId(dir) != folder)
        QDir().rmdir(dir);
}

class View : public WebView
{
public:
    View(QWidget *parent, WebViewEvents events, WebPageRules rules)
        : m_view(new QWebEngineView(parent)), m_events(std::move(events))
    {
        m_page = new Page(m_view, this, std::move(rules));
        m_view->setPage(m_page);
        QObject::connect(m_view, &QWebEngineView::loadStarted, m_view, [this] {
            if (m_events.downloadBegin)
                m_events.downloadBegin();
        });
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool) {
            if (m_events.downloadComplete)
                m_events.downloadComplete();
        });
        // The page starts its engine side now, with no address loaded (a
        // script with no text runs nothing): that adds the view's drawing
        // surface into the window, while the window is still hidden. Left to
        // the window's first showing, it comes while the window is being
        // shown and Qt makes the shown window anew for it (see TWebBrowser::BeforeShow).
        m_page->runJavaScript(QString());
    }
    ~View() override
    {
        // (The page went already when its engine view did.)
        if (m_view)
            m_page->forgetOwner();
        delete m_view.data();
    }
    QWidget *widget() override { return m_view; }
    void navigate(const QUrl &url) override
    {
        // A resting page loads, and rests again once loaded if still hidden.
        m_page->wake();
        m_view->load(url);
    }
    QUrl url() const override { return m_view->url(); }

    // A file the page offers. Nothing of it is fetched before the user has
    // chosen where to save it: the engine would stream the whole file into a
    // hidden file of its own while the save dialog waits (and leave it there
    // when the program is killed). So the page's request ends at once; once
    // the user has chosen a place, the file is asked for again, and that
    // request goes straight there.
    void download(QWebEngineDownloadRequest *request)
    {
        if (!m_consent.target.isEmpty() && m_consent.given.isValid() && m_consent.given.elapsed() < kConsentMs
            && request->url() == m_consent.url) {
            save(request, std::exchange(m_consent, {}).target);
            return;
        }
        const QUrl url = request->url();
        const QString name = m_page->rules().safeFileName(request->downloadFileName());
        request->cancel();
        // A page nobody looks at saves nothing and asks nothing.
        if (!m_page->shown())
            return;
        bool cancel = false;
        if (m_events.fileDownload)
            m_events.fileDownload(cancel);
        if (cancel || !m_page->shown())
            return;
        // Asked from the event loop, not within the engine's announcement.
        QTimer::singleShot(0, m_page, [this, url, name] { askWhereToSave(url, name); });
    }

private:
    // How long after the user's choice the file's second request may come.
    static constexpr int kConsentMs = 60000;

    void askWhereToSave(const QUrl &url, const QString &name)
    {
        // The browser's own way: ask where to save the file.
        const QString target = m_page->askWhereToSave(m_page->rules().downloadFolder(), name);
        if (target.isEmpty() || !m_page->shown())
            return;
        m_consent = {url, target, {}};
        m_consent.given.start();
        m_page->download(url, target);
    }

    // Saves the request's file at `path`, as the user chose; a failure (a
    // full disk, a folder gone or not writable) is told on the page's window
    // and leaves no partial file behind.
    void save(QWebEngineDownloadRequest *request, const QString &path)
    {
        const QFileInfo file(path);
        const bool existed = file.exists();
        QPointer<Page> page = m_page;
        if (!QDir().mkpath(file.path())) {
            request->cancel();
            tellFailed(page, path, text(QT_TRANSLATE_NOOP("WebPage", "Its folder cannot be made")));
            return;
        }
        // The folder as it is now: one made again under the same name while
        // the file came (the engine does so) is not the folder chosen.
        const FileId folder = fileId(file.path());
        QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, m_page,
                         [request, page, path, existed, folder](QWebEngineDownloadRequest::DownloadState state) {
                             if (state != QWebEngineDownloadRequest::DownloadInterrupted)
                                 return;
                             const QString reason = fileId(QFileInfo(path).path()) == folder ? request->interruptReasonString()
                                                                                             : text(QT_TRANSLATE_NOOP("WebPage", "Its folder is gone"));
                             request->cancel();
                             removePartial(path, existed, folder);
                             // Again once the engine is done with its files.
                             QTimer::singleShot(1000, qApp, [path, existed, folder] { removePartial(path, existed, folder); });
                             tellFailed(page, path, reason);
                         });
        request->setDownloadDirectory(file.path());
        request->setDownloadFileName(file.fileName());
        request->accept();
    }

    // Tells on the page's window (from the event loop) that the file at
    // `path` could not be saved.
    static void tellFailed(const QPointer<Page> &page, const QString &path, const QString &reason)
    {
        if (page)
            QTimer::singleShot(0, page, [page, path, reason] {
                if (page)
                    page->tellDownloadFailed(path, reason);
            });
    }

    struct Consent
    {
        QUrl url;
        QString target;
        QElapsedTimer given;
    };

    QPointer<QWebEngineView> m_view;
    Page *m_page = nullptr;
    WebViewEvents m_events;
    Consent m_consent;
};

class Factory : public QObject, public WebEngineFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KavroWebEngineFactory_iid)
    Q_INTERFACES(WebEngineFactory)

public:
    Factory()
    {
        connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
                [](QWebEngineDownloadRequest *request) {
                    auto *page = dynamic_cast<Page *>(request->page());
                    if (View *view = page ? page->owner() : nullptr)
                        view->download(request);
                    else
                        request->cancel();
                });
        // No renderer stays stopped past the program's end.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
            endingRenderers = true;
            continueRenderers();
        });
    }
    ~Factory() override
    {
        endingRenderers = true;
        continueRenderers();
    }
    WebView *createView(QWidget *parent, WebViewEvents events, WebPageRules rules) override
    {
        return new View(parent, std::move(events), std::move(rules));
    }
    void setTemporaryFolder(const QString &folder) override
    {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        DesktopTemp &temp = desktopTemp();
        if (!temp.replaced) {
            temp.replaced = true;
            temp.wasSet = qEnvironmentVariableIsSet("TMPDIR");
            temp.value = qgetenv("TMPDIR");
        }
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
};

} // namespace

#include "webengine.moc"
