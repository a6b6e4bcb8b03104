// The open dialog's first showing: what Qt reads only once (the MIME database's
// type descriptions, the icon theme, the picture format plug-ins) has been read
// after the player's first paint, in small steps, so the first showing of the
// dialog finds it done; seen through the files the process opens meanwhile.
#include "../common/modal.h"
#include "../common/testmain.h"
#include "platform/controls/dialogs.h"
#include "platform/graphics/graphics.h"
#include "player/SDIMAIN.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The files opened in some folders from its making on (Linux's inotify).
class OpenedFiles
{
public:
    explicit OpenedFiles(const QStringList &folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const QString &folder : folders)
            if (const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN); wd >= 0)
                m_folders.insert(wd, folder);
    }
    ~OpenedFiles() { ::close(m_fd); }
    OpenedFiles(const OpenedFiles &) = delete;
    OpenedFiles &operator=(const OpenedFiles &) = delete;

    qsizetype watched() const { return m_folders.size(); }
    // The files opened since the last call, by path.
    QStringList take()
    {
        QStringList paths;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (const char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len)
                    paths << m_folders.value(e->wd) + u'/' + QString::fromLocal8Bit(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        }
        return paths;
    }

private:
    int m_fd;
    QHash<int, QString> m_folders;
};

// Where Qt reads what it keeps for the rest of the run once read: the type
// files of the MIME database, the icon themes' indexes, the picture format
// plug-ins.
QStringList readOnceFolders()
{
    // (Not Qt's picture format plug-ins: Qt looks them over again whenever
    // something makes it scan its plug-in folders, which is not this work.)
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        for (const QString &kind : {u"mime"_s, u"icons"_s}) {
            const QDir dir(data + u'/' + kind);
            if (!dir.exists())
                continue;
            folders << dir.path();
            for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders << dir.filePath(sub);
        }
    return folders;
}

bool makeFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile f(folder + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            return false;
    }
    return true;
}

// Shows the dialog until it lists `files` files of `folder` and has been
// painted whole, then cancels it.
void showListed(TOpenDialog &dialog, const QString &folder, int files)
{
    QObject context;
    duringModal(&context, [&] {
        QFileDialog *d = dialog.activeDialog();
        QVERIFY(d);
        QCOMPARE(d->directory().path(), folder);
        auto *model = d->findChild<QFileSystemModel *>();
        QVERIFY(model);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(model->index(folder)), files, 10000);
        for (int row = 0; row < files; ++row)
            model->type(model->index(row, 0, model->index(folder)));
        d->grab();
    }, [&] {
        if (QFileDialog *d = dialog.activeDialog())
            QTimer::singleShot(0, d, [d] { d->reject(); });
    }, 50);
    QVERIFY(!dialog.Execute());
}

const QStringList kFirstFolder{u"song.mp3"_s, u"tune.ogg"_s, u"take.flac"_s, u"paper.pdf"_s, u"letter.odt"_s,
                               u"bundle.zip"_s, u"film.mkv"_s, u"notes.txt"_s, u"photo.jpg"_s, u"drawing.png"_s};
const QStringList kSecondFolder{u"book.epub"_s, u"package.deb"_s, u"disc.iso"_s, u"table.csv"_s,
                                u"paper.tex"_s, u"clip.webm"_s};

} // namespace

class TestOpenDialog : public QObject
{
    Q_OBJECT
    QTemporaryDir m_first, m_second;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(makeFiles(m_first.path(), kFirstFolder));
        QVERIFY(makeFiles(m_second.path(), kSecondFolder));
        // The dialog first shows the working folder.
        QVERIFY(QDir::setCurrent(m_first.path()));
        TPicture::RegisterPngAndJpeg();
        QSignalSpy prepared(Application, &TApplication::preparedAhead);
        Application->CreateForm(Form1);
        Form1->setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(Form1->window()));
        QTRY_COMPARE_WITH_TIMEOUT(prepared.count(), 1, 10000);
    }

    // After the work done ahead, the dialog's first showing (with its list
    // of files, their types and icons) reads none of these files.
    void firstShowingFindsItsWorkDone()
    {
        OpenedFiles opened(readOnceFolders());
        QVERIFY(opened.watched() > 3);
        showListed(*Form1->OpenDialog1, m_first.path(), int(kFirstFolder.size()));
        KAVRO_STOP_IF_FAILED();
        const QStringList paths = opened.take();
        QVERIFY2(paths.isEmpty(), qPrintable(u"read at the first showing: "_s + paths.join(u", "_s)));
    }

    // The probe sees them read where nothing was done ahead: a folder of
    // other file types.
    void showingReadsWhatWasNotDoneAhead()
    {
        TOpenDialog dialog;
        dialog.setProperty("InitialDir", m_second.path());
        OpenedFiles opened(readOnceFolders());
        showListed(dialog, m_second.path(), int(kSecondFolder.size()));
        KAVRO_STOP_IF_FAILED();
        const QStringList paths = opened.take();
        QVERIFY2(paths.filter(u"/mime/"_s).size() >= 3, qPrintable(paths.join(u", "_s)));
    }

    void startFolder_data()
    {
        QTest::addColumn<QString>("initialDir");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        const QString first = m_first.path(), second = m_second.path();
        QTest::newRow("initial folder") << second << QString() << second;
        QTest::newRow("a name in a folder") << QString() << second + u"/book.epub"_s << second;
        QTest::newRow("a name in a folder, beside an initial folder") << first << second + u"/x"_s << second;
    }
    // The folder made ready is the one the dialog shows.
    void startFolder()
    {
        QFETCH(QString, initialDir);
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        TOpenDialog dialog;
        dialog.setProperty("InitialDir", initialDir);
        dialog.setFileName(fileName);
        QCOMPARE(dialog.startFolder(), shown);
        QString seen;
        QObject context;
        duringModal(&context, [&] { seen = dialog.activeDialog()->directory().path(); },
                    [&] { QTimer::singleShot(0, dialog.activeDialog(), &QDialog::reject); });
        QVERIFY(!dialog.Execute());
        QCOMPARE(seen, shown);
    }

    // After its first opening, a dialog with no folder of its own opens where
    // it was last (Qt's choice), not in the start folder, the working folder.
    void laterOpeningsReturnWhereLeft()
    {
        QTemporaryDir third;
        QVERIFY(makeFiles(third.path(), {u"song.mp3"_s}));
        TOpenDialog dialog;
        const QString taken = third.filePath(u"song.mp3"_s);
        QObject context;
        duringModal(&context, [&] { dialog.activeDialog()->selectFile(taken); },
                    [&] { QTimer::singleShot(0, dialog.activeDialog(), &QDialog::accept); });
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName(), taken);
        dialog.setFileName(QString());
        QCOMPARE(dialog.startFolder(), QDir::currentPath());
        QString seen;
        duringModal(&context, [&] { seen = dialog.activeDialog()->directory().path(); },
                    [&] { QTimer::singleShot(0, dialog.activeDialog(), &QDialog::reject); });
        QVERIFY(!dialog.Execute());
        QCOMPARE(seen, third.path());
    }

    // However many files the folder holds, the steps are few and end.
    void preparationEnds()
    {
        QTemporaryDir many;
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names << u"file%1.mp3"_s.arg(i);
        QVERIFY(makeFiles(many.path(), names));
        TOpenDialog dialog;
        dialog.setProperty("InitialDir", many.path());
        int calls = 0;
        for (const auto &step : dialog.preparation())
            while (++calls < 100 && step()) {
            }
        QVERIFY2(calls <= 2 + 1024 / 64 + 1, qPrintable(QString::number(calls)));
    }
};

KAVRO_TEST_MAIN(TestOpenDialog)
#include "test_opendialog.moc"
