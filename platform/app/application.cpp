// TApplication: start-up, the dispatch point, error boxes, shortcut search and orderly end.
#include "platform/app/application.h"

#include "platform/controls/accessibility.h"
#include "platform/controls/forms.h"
#include "platform/controls/menus.h"
#include "platform/controls/stdctrls.h"
#include "platform/core/benchmarks.h"
#include "platform/core/guard.h"
#include "platform/core/warmup.h"
#include "platform/graphics/graphics.h"
#include "platform/media/mediadevice.h"
#include "platform/media/mplayer.h"
#include "platform/web/webbrowser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <dlfcn.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

TApplication *Application = nullptr;

namespace {
// A signal handler may only write to a descriptor; the event loop reads the
// other end and acts there.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Qt's settings are read from and written to the run's own folder from now
// on, in every format and scope; without one they go where nothing can be
// made: neither read nor kept.
bool keepSettingsIn(const RunFolder &folder)
{
    const QString path = folder.isValid() ? folder.path() : u"/dev/null"_s;
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, path);
    return folder.isValid();
}
} // namespace

TApplication::TApplication(int &argc, char **argv)
    : m_runFolder(u"kavro"_s), m_settingsMoved(keepSettingsIn(m_runFolder)), m_qapp(argc, argv)
{
    Application = this;
    // From here on a termination signal ends the program in order, which
    // also removes the settings folder.
    closeOnTerminationSignals();
    // The other core meanwhile decodes the stored pictures and readies the
    // fonts, while this thread builds the windows; the gauge's first look is
    // drawn there too. No Qt::AA_ShareOpenGLContexts: the context it makes in
    // QApplication's constructor would load the GL driver before the first
    // paint; the web layer makes it when it loads its engine, after the paint.
    WarmUp::start();
    warmUpGraphics();
    // The program ends when its main window closes, not when the last one does.
    m_qapp.setQuitOnLastWindowClosed(false);
    m_qapp.installEventFilter(this);
    installTranslations();
    // Every handler's escaping error ends here, in the error box.
    HandlerGuard::setErrorHandler([this](const Exception &e) { HandleException(e); });
    registerStandardComponents();
    registerMediaComponents();
    registerWebComponents();
    // What the web engine keeps for a while goes into the run's own folder,
    // which goes with the run, however it ends.
    if (m_runFolder.isValid())
        TWebBrowser::setTemporaryFolder(m_runFolder.path() + u"/web"_s);
    installAccessibility();
    // The web engine is the heaviest part of start-up: it loads once the main
    // window has been painted, if any window has a browser.
    connect(this, &TApplication::mainFormPainted, this, [this] {
        if (TWebBrowser::engineWanted())
            QTimer::singleShot(0, this, [] { TWebBrowser::loadEngine(); });
        // From a timer of its own: the steps it posts then come in later
        // passes of the event loop, not straight after the engine's.
        QTimer::singleShot(0, this, &TApplication::prepareAhead);
        // GStreamer starts, and checks its plug-ins, on a thread of its own
        // once the window is on the screen: after an upgrade that rebuilds its
        // registry, which would otherwise stall the first open.
        QTimer::singleShot(0, this, [] { MediaDevice::prepareEngine(); });
    });
    // The application icon is the picture stored as MAINICON.
    try {
        m_icon = QIcon(QPixmap::fromImage(TPicture::fromResource(u"mainicon.bmp"_s)));
        m_qapp.setWindowIcon(m_icon);
    } catch (const Exception &) {
        // A program without an icon still runs.
    }
}

TApplication::~TApplication()
{
    WarmUp::join();
    MediaDevice::finishPreparing();
    TPicture::ForgetDecodedAhead();
    destroyForms();
    HandlerGuard::setErrorHandler({});
    m_qapp.removeEventFilter(this);
    Application = nullptr;
}

void TApplication::closeOnTerminationSignals()
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return; // Without the pipe the signals keep their default action.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // A closed main window ends every loop, modal ones too.
        if (m_mainForm && m_mainForm->Visible())
            m_mainForm->Close();
        else
            Terminate();
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

void TApplication::installTranslations()
{
    for (QTranslator *t : std::as_const(m_translators)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    m_translators.clear();
    const QLocale locale;
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const struct
    {
        QString catalog;
        QString folder;
    } catalogs[] = {
        {u"qtbase"_s, qtTranslations},
        {u"qtwebengine"_s, qtTranslations},
        {u"media"_s, u":/i18n"_s},
        {u"web"_s, u":/i18n"_s},
    };
    for (const auto &c : catalogs) {
        auto *translator = new QTranslator(this);
        if (translator->load(locale, c.catalog, u"_"_s, c.folder) && QCoreApplication::installTranslator(translator))
            m_translators.append(translator);
        else
            delete translator;
    }
}

void TApplication::setTitle(const QString &title)
{
    m_title = title;
    m_qapp.setApplicationDisplayName(QString());
    m_qapp.setApplicationName(title);
    if (m_mainForm)
        m_mainForm->setTaskBarTitle(title);
}

void TApplication::adoptForm(TForm *form)
{
    m_forms.append(form);
    if (!m_mainForm) {
        // The main window stands for the whole program in the task bar, and
        // closing it ends the program.
        m_mainForm = form;
        form->setTaskBarTitle(m_title);
        connect(form, &TForm::closed, this, &TApplication::Terminate);
        connect(form, &TForm::firstPainted, this, &TApplication::mainFormPaintedOnce);
    } else {
        form->setOwnerForm(m_mainForm);
    }
    form->loadDescription();
    form->DoCreate();
}

int TApplication::start(const std::function<void()> &steps)
{
    try {
        steps();
    } catch (const Exception &e) {
        const QString text = startupErrorText(e);
        std::fputs(text.toLocal8Bit().constData(), stderr);
        QMessageBox box(QMessageBox::Critical, u"Application Error"_s, text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        destroyForms();
        return 1;
    }
    if (m_mainForm)
        m_mainForm->setVisible(true);
    m_qapp.exec();
    destroyForms();
    return 0;
}

void TApplication::destroyForms()
{
    // The last created first.
    while (!m_forms.isEmpty())
        delete m_forms.takeLast();
    m_mainForm = nullptr;
}

// The benchmarks' marks (platform/core/benchmarks.h): printed only while they
// are switched on.
namespace {
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A benchmark's mark: a name and a time on the monotonic clock the benchmarks
// also read, on a line of its own.
void benchMark(const char *name, qint64 ns = monotonicNs())
{
    std::printf("%s %lld\n", name, ns);
    std::fflush(stdout);
}

// The longest time the event loop went without reaching a 5 ms timer, from the
// first paint on: how long the program was deaf at most. The open dialog's
// marks print and restart it.
QElapsedTimer stallClock;
qint64 lastTick = 0, longestStall = 0;
void watchStalls(QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(5);
    stallClock.start();
    QObject::connect(timer, &QTimer::timeout, parent, [] {
        const qint64 now = stallClock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    timer->start();
}

// The open dialog's benchmark: the first Ins key that arrives while no dialog
// is shown, the dialog's first paint after each showing, its hiding (with the
// longest stall while it showed).
void benchMarkDialog(QObject *watched, QEvent *event)
{
    static bool keyAwaited = true, paintAwaited = false;
    const auto printStall = [] {
        std::printf("longest-stall %lld\n", std::max(longestStall, stallClock.nsecsElapsed() - lastTick));
        longestStall = 0;
    };
    switch (event->type()) {
    case QEvent::KeyPress:
        if (keyAwaited && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert) {
            keyAwaited = false;
            const qint64 now = monotonicNs();
            printStall();
            benchMark("key-ins", now);
        }
        break;
    case QEvent::Show:
        if (qobject_cast<QFileDialog *>(watched))
            paintAwaited = true;
        break;
    case QEvent::Paint:
        if (paintAwaited && qobject_cast<QFileDialog *>(watched)) {
            paintAwaited = false;
            benchMark("dialog-paint");
        }
        break;
    case QEvent::Hide:
        if (qobject_cast<QFileDialog *>(watched)) {
            keyAwaited = true;
            printStall();
            benchMark("dialog-hide");
        }
        break;
    default: break;
    }
}
} // namespace

void TApplication::mainFormPaintedOnce()
{
    if (m_painted)
        return;
    m_painted = true;
    // What was to be ready for the first paint has been handed over by now.
    WarmUp::close();
    if (benchMarksOn()) {
        benchMark("first-paint");
        // For profiling the start alone (callgrind): end right here.
        if (qEnvironmentVariableIsSet("KAVRO_EXIT_AT_FIRST_PAINT"))
            std::_Exit(0);
        // A 5 ms timer costs a playing player a tenth of its CPU: only the open
        // dialog's benchmark, which reads the stalls, turns it on.
        if (qEnvironmentVariableIsSet("KAVRO_BENCH_STALLS"))
            watchStalls(this);
    }
    Q_EMIT mainFormPainted();
}

void TApplication::prepareAhead()
{
    auto steps = std::make_shared<QList<std::function<bool()>>>();
    for (const TForm *form : std::as_const(m_forms))
        for (TComponent *component : form->Components())
            *steps += component->preparation();
    runStepwise(steps);
}

void TApplication::runStepwise(const std::shared_ptr<QList<std::function<bool()>>> &steps)
{
    if (steps->isEmpty()) {
        Q_EMIT preparedAhead();
        return;
    }
    // Each step in a pass of the event loop of its own: input and painting
    // come between any two.
    QTimer::singleShot(0, this, [this, steps] {
        const bool marks = benchMarksOn();
        const qint64 start = marks ? monotonicNs() : 0;
        if (!steps->front()())
            steps->removeFirst();
        if (marks)
            benchMark("ahead-step", monotonicNs() - start);
        runStepwise(steps);
    });
}

void TApplication::Terminate()
{
    // Posted, so the loop ends once it reaches the request.
    QMetaObject::invokeMethod(&m_qapp, &QCoreApplication::quit, Qt::QueuedConnection);
}

QString TApplication::errorBoxText(const Exception &e)
{
    QString text = e.message();
    for (const Exception *inner = e.inner(); inner; inner = inner->inner())
        if (!inner->message().isEmpty())
            text = inner->message();
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += u'.';
    return text;
}

QString TApplication::startupErrorText(const Exception &e)
{
    // The raising address relative to the start of the module that holds it.
    quintptr address = reinterpret_cast<quintptr>(e.address());
    Dl_info info{};
    if (address && dladdr(e.address(), &info) && info.dli_fbase)
        address -= reinterpret_cast<quintptr>(info.dli_fbase);
    QString message = e.message();
    if (!message.isEmpty() && !message.endsWith(u'.'))
        message += u'.';
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return u"Exception %1 in module %2 at %3.\r\n%4\r\n"_s.arg(
        e.className(), module, u"%1"_s.arg(quint32(address), 8, 16, QLatin1Char('0')).toUpper(),
        message);
}

void TApplication::HandleException(const Exception &e) noexcept
{
    // Whoever holds the mouse capture is told to cancel its mode first.
    ControlHost::cancelAllCaptures();
    if (dynamic_cast<const EAbort *>(&e))
        return;
    try {
        ShowException(e);
    } catch (...) {
        std::fputs("kavro: could not show an error box\n", stderr);
    }
}

void TApplication::ShowException(const Exception &e)
{
    QWidget *owner = QApplication::activeWindow();
    const QString text = errorBoxText(e);
    // Also on the standard error stream, where the desktop's log keeps it.
    std::fprintf(stderr, "kavro: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, m_title, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Opens the context menu of `widget` as the Menu key would; false when it is
// not one of our controls.
static bool openContextMenu(QWidget *widget)
{
    // Shift+F10 is the desktop's other context-menu key: our controls get the
    // request the Menu key brings them (Qt makes it only for the Menu key).
    // Other widgets (the web pages) answer Shift+F10 themselves.
    if (!TControl::of(widget) || !widget->isEnabled())
        return false;
    const QPoint pos = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &request);
    return true;
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (benchMarksOn())
        benchMarkDialog(watched, event);
    // Before a key is handled anywhere else it is offered to the popup menus on
    // the way from the focused control up to its window.
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *focus = QApplication::focusWidget();
    if (!widget || (focus ? widget != focus : !widget->isWindow()))
        return QObject::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control
        || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return QObject::eventFilter(watched, event);
    const auto mods = keyEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QKeySequence sequence(QKeyCombination(mods, Qt::Key(key)));
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const TControl *control = TControl::of(w);
        TPopupMenu *menu = control ? control->PopupMenu() : nullptr;
        if (!menu || !menu->Items()->FindShortCut(sequence))
            continue;
        // ShortcutOverride only claims the key, so that Qt's own shortcuts leave it to us.
        if (type == QEvent::KeyPress)
            HandlerGuard::run([&] { menu->IsShortCut(sequence); });
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress && sequence == QKeySequence(Qt::SHIFT | Qt::Key_F10) && openContextMenu(widget))
        return true;
    return QObject::eventFilter(watched, event);
}

