// TWebBrowser: address checks, deferred navigation, the engine module's loading, and its events.
#include "platform/web/webbrowser.h"

#include "platform/core/guard.h"
#include "platform/core/modules.h"
#include "platform/web/engine/webengine.h"
#include "platform/web/webrules.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTimer>
#include <QVBoxLayout>

// Qt's own setter of the global share context, exported by Qt Gui; it is what
// QGuiApplication calls for Qt::AA_ShareOpenGLContexts, and what Qt WebEngine
// calls itself when it finds no such context.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

using namespace Qt::StringLiterals;

namespace {

// Qt WebEngine composites through OpenGL contexts shared with one global
// context, which Qt makes in QApplication's constructor when the program sets
// Qt::AA_ShareOpenGLContexts; making it loads the GL driver, most of a bare
// window's start-up. It is made here instead, just before the engine's module
// loads (after the first paint), as QGuiApplication would have made it; the
// engine then finds it and starts as in a program that set the attribute.
// (Setting the attribute itself now would only draw Qt's warning that it
// comes too late; the engine looks for the context, not the attribute.)
void shareGlContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Set even when it could not be made, as QGuiApplication does: the engine
    // only starts with a share context in place (it ends the program without one).
    context->create();
    qt_gl_set_global_share_context(context);
}

struct Engine
{
    WebEngineFactory *factory = nullptr;
    QString error;
    bool tried = false;
    bool wanted = false;
    QString temporaryFolder;
    QList<QPointer<TWebBrowser>> waiting;
};

Engine &engine()
{
    static Engine e;
    return e;
}

} // namespace

TWebBrowser::TWebBrowser(TComponent *owner) : TWinControl(owner)
{
    auto *box = new QWidget;
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, Qt::white);
    box->setPalette(pal);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    setWidget(box);
    setTabStop(true);
    // Until the engine is loaded (after the main window's first paint), keep
    // light; the view comes as soon as it is there.
    engine().wanted = true;
    engine().waiting.append(this);
}

TWebBrowser::~TWebBrowser()
{
    m_view.reset();
}

bool TWebBrowser::engineWanted()
{
    return engine().wanted;
}

bool TWebBrowser::engineLoaded()
{
    return engine().factory != nullptr;
}

void TWebBrowser::setTemporaryFolder(const QString &folder)
{
    engine().temporaryFolder = folder;
}

bool TWebBrowser::loadEngine()
{
    Engine &e = engine();
    if (e.factory || e.tried)
        return e.factory != nullptr;
    e.tried = true;
    shareGlContexts();
    e.factory = qobject_cast<WebEngineFactory *>(loadModule(u"kavro-webengine.so"_s, &e.error));
    if (!e.factory && e.error.isEmpty())
        e.error = u"The module kavro-webengine.so is not a web engine"_s;
    // The browsers stay empty then; say why where the desktop's log keeps it.
    if (!e.factory)
        qWarning("%s", qPrintable(e.error));
    else
        e.factory->setTemporaryFolder(e.temporaryFolder);
    const auto waiting = std::exchange(e.waiting, {});
    for (const QPointer<TWebBrowser> &b : waiting)
        if (b)
            HandlerGuard::run([&] { b->engineArrived(); });
    return e.factory != nullptr;
}

void TWebBrowser::ensureView()
{
    if (m_view || !engine().factory)
        return;
    WebViewEvents events;
    events.downloadBegin = [this] { HandlerGuard::run([this] { fire("OnDownloadBegin"); }); };
    events.downloadComplete = [this] { HandlerGuard::run([this] { fire("OnDownloadComplete"); }); };
    events.fileDownload = [this](bool &cancel) {
        HandlerGuard::run([&] {
            void *argv[] = {nullptr, nullptr, &cancel};
            invoke("OnFileDownload", argv);
        });
    };
    m_view.reset(engine().factory->createView(widget(), std::move(events), WebRules::pageRules()));
    widget()->layout()->addWidget(m_view->widget());
    m_view->widget()->show();
}

void TWebBrowser::engineArrived()
{
    // Every browser gets its view now, while its window is most likely still
    // hidden: see BeforeShow.
    ensureView();
    if (m_pending.isEmpty())
        return;
    if (!m_view)
        throw EOleException(engine().error);
    m_view->navigate(std::exchange(m_pending, {}));
}

void TWebBrowser::BeforeShow()
{
    // The engine's view draws through OpenGL, so putting it into a window
    // makes Qt replace that window's native window by one of another surface
    // kind. Done to a shown window, that is a visible window destroyed and
    // made anew: it loses its focus and its modal state on X11, and Qt's own
    // window decorations on Wayland (mutter) crash while it is torn down. So
    // the view is in place before the window is first shown; a window shown
    // before the engine was there (not done by the program, which loads it
    // at the first paint) loads it now.
    loadEngine();
    ensureView();
}

void TWebBrowser::Navigate(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (address.trimmed().isEmpty())
        throw EOleException(u"Invalid address: the address is empty"_s);
    if (!url.isValid())
        throw EOleException(u"Invalid address %1: %2"_s.arg(address, url.errorString()));
    if (url.isRelative())
        throw EOleException(u"Invalid address %1: it names no scheme"_s.arg(address));
    if (engine().tried && !engine().factory)
        throw EOleException(engine().error);
    if (!engine().factory) {
        // Carried out as soon as the engine is there.
        m_pending = url;
        return;
    }
    ensureView();
    m_view->navigate(url);
}

QUrl TWebBrowser::LocationURL() const
{
    return m_view ? m_view->url() : m_pending;
}

QByteArray TWebBrowser::eventSignature(const QByteArray &event) const
{
    if (event == "OnDownloadBegin" || event == "OnDownloadComplete")
        return kNotifySignature;
    if (event == "OnFileDownload")
        return QByteArrayLiteral("(QObject*,bool&)");
    return TWinControl::eventSignature(event);
}

void registerWebComponents()
{
    ComponentRegistry::add<TWebBrowser>(u"TWebBrowser"_s);
}
