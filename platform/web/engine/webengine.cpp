// The web engine module: Qt WebEngine views behind the WebView interface.
#include "platform/web/engine/webengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

class View;

// Downloads are announced by the profile; each goes to the view whose page asked.
QHash<QWebEnginePage *, View *> &views()
{
    static QHash<QWebEnginePage *, View *> table;
    return table;
}

// A page that acts on the desktop only while someone looks at it: whether its
// window is shown.
bool isShown(const QWidget *view)
{
    return view && view->window()->isVisible();
}

// The name a download is offered under: no folder parts, so that it stays in
// the folder it is saved to, and no leading dots or spaces, so that it is not
// hidden there (as browsers do). "download" when nothing is left.
QString safeFileName(QString name)
{
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u'_';
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start].isSpace()))
        ++start;
    name = name.mid(start).trimmed();
    return name.isEmpty() ? u"download"_s : name;
}

// The folder a download is offered in: the desktop's download folder, or the
// home folder when there is none; never the working directory.
QString downloadFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QDir::homePath();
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
// they come in the desktop's language.
class Page : public QWebEnginePage
{
public:
    explicit Page(QWebEngineView *view) : QWebEnginePage(view), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // A page loaded again may ask again. (Not on loadStarted: a load
        // that follows one still running does not report its start.)
        if (isMainFrame)
            m_inRow = 0;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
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
            return leaving && isShown(m_view) && !m_asking;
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
    // How many dialogs a page may show one after another before the next
    // ones are answered unseen, until it is loaded again.
    static constexpr int kDialogsInRow = 3;

    QString title(const char *text) const
    {
        return QCoreApplication::translate("UIDelegatesManager", text).arg(url().toString());
    }

    bool mayAsk() const { return isShown(m_view) && !m_asking && m_inRow < kDialogsInRow; }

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
        const bool result = isShown(window) && guard && (!answered || answered());
        delete guard.data();
        m_asking = false;
        return result;
    }

    QPointer<QWebEngineView> m_view;
    int m_inRow = 0;
    bool m_asking = false;
};

class View : public WebView
{
public:
    View(QWidget *parent, WebViewEvents events) : m_view(new QWebEngineView(parent)), m_events(std::move(events))
    {
        m_view->setPage(new Page(m_view));
        QObject::connect(m_view, &QWebEngineView::loadStarted, m_view, [this] {
            if (m_events.downloadBegin)
                m_events.downloadBegin();
        });
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool) {
            if (m_events.downloadComplete)
                m_events.downloadComplete();
        });
        m_page = m_view->page();
        views().insert(m_page, this);
        // The page starts its engine side now, with no address loaded (a
        // script with no text runs nothing): that adds the view's drawing
        // surface into the window, while the window is still hidden. Left to
        // the window's first showing, it comes while the window is being
        // shown and Qt makes the shown window anew for it (see TWebBrowser::BeforeShow).
        m_page->runJavaScript(QString());
    }
    ~View() override
    {
        views().remove(m_page);
        delete m_view.data();
    }
    QWidget *widget() override { return m_view; }
    void navigate(const QUrl &url) override { m_view->load(url); }
    QUrl url() const override { return m_view->url(); }

    void download(QWebEngineDownloadRequest *request)
    {
        // A page nobody looks at saves nothing and asks nothing.
        if (!isShown(m_view)) {
            request->cancel();
            return;
        }
        bool cancel = false;
        if (m_events.fileDownload)
            m_events.fileDownload(cancel);
        if (cancel || !isShown(m_view)) {
            request->cancel();
            return;
        }
        // The browser's own way: ask where to save the file.
        const QString suggested = QDir(downloadFolder()).filePath(safeFileName(request->downloadFileName()));
        const QString target = QFileDialog::getSaveFileName(m_view->window(), QString(), suggested, QString(), nullptr,
                                                            QFileDialog::DontUseNativeDialog);
        if (target.isEmpty()) {
            request->cancel();
            return;
        }
        const int slash = target.lastIndexOf(u'/');
        request->setDownloadDirectory(target.left(slash));
        request->setDownloadFileName(target.mid(slash + 1));
        request->accept();
    }

private:
    QPointer<QWebEngineView> m_view;
    QWebEnginePage *m_page = nullptr;
    WebViewEvents m_events;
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
                    auto *page = qobject_cast<QWebEnginePage *>(request->page());
                    if (View *view = views().value(page))
                        view->download(request);
                    else
                        request->cancel();
                });
    }
    WebView *createView(QWidget *parent, WebViewEvents events) override
    {
        return new View(parent, std::move(events));
    }
};

} // namespace

#include "webengine.moc"
