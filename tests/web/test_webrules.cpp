// The rules a web page keeps on the desktop, with the web layer alone and no
// engine: whether it is seen, when it may ask, and the name and folder a file
// it offers is saved under. The engine module only asks them (test_web drives
// them through real pages).
#include "platform/web/engine/webengine.h"
#include "platform/web/webrules.h"

#include "../common/scopedenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Makes `path` the working directory for the life of the object.
class ScopedCwd
{
public:
    explicit ScopedCwd(const QString &path) : m_old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~ScopedCwd() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

} // namespace

class TestWebRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A name offered for a download stays inside the folder it is saved to,
    // is not hidden there, and reads as it is.
    void safeFileName_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"update.bin"_s << u"update.bin"_s;
        QTest::newRow("not Latin") << u"Отчёт 2024.pdf"_s << u"Отчёт 2024.pdf"_s;
        QTest::newRow("dots inside") << u"a..b.tar.gz"_s << u"a..b.tar.gz"_s;
        QTest::newRow("folders") << u"a/b/update.bin"_s << u"update.bin"_s;
        QTest::newRow("an absolute path") << u"/etc/passwd"_s << u"passwd"_s;
        QTest::newRow("backslashes") << u"..\\..\\setup.exe"_s << u"setup.exe"_s;
        QTest::newRow("hidden, up two folders") << u"../../.bashrc"_s << u"bashrc"_s;
        QTest::newRow("dots and spaces") << u" ...profile"_s << u"profile"_s;
        QTest::newRow("no-break space") << u"\u00a0.profile"_s << u"profile"_s;
        QTest::newRow("trailing spaces") << u"notes.txt  "_s << u"notes.txt"_s;
        // Control and direction characters become "_", also at the ends (a
        // control character is no space, so it stays in place there).
        QTest::newRow("line break") << u"a\nb.txt"_s << u"a_b.txt"_s;
        QTest::newRow("escape") << u"\x1b[31mred.txt"_s << u"_[31mred.txt"_s;
        QTest::newRow("right-to-left override") << u"invoice\u202etxt.exe"_s << u"invoice_txt.exe"_s;
        QTest::newRow("zero-width space") << u"pay\u200bpal.pdf"_s << u"pay_pal.pdf"_s;
        QTest::newRow("leading tab") << u"\t.bashrc"_s << u"_.bashrc"_s;
        QTest::newRow("trailing line break") << u"report.pdf\n"_s << u"report.pdf_"_s;
        // Nothing left.
        QTest::newRow("empty") << u""_s << u"download"_s;
        QTest::newRow("a folder") << u"files/"_s << u"download"_s;
        QTest::newRow("dots") << u"./.."_s << u"download"_s;
        QTest::newRow("dots and spaces only") << u". . ."_s << u"download"_s;
    }
    void safeFileName()
    {
        QFETCH(QString, offered);
        QFETCH(QString, name);
        QCOMPARE(WebRules::safeFileName(offered), name);
    }

    // A page asks only while it is shown, one dialog at a time, and at most
    // kDialogsInRow in a row.
    void mayAsk_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("asking");
        QTest::addColumn<int>("inRow");
        QTest::addColumn<bool>("may");
        QTest::newRow("shown, first") << true << false << 0 << true;
        QTest::newRow("shown, third") << true << false << 2 << true;
        QTest::newRow("shown, fourth") << true << false << 3 << false;
        QTest::newRow("shown, well past") << true << false << 10 << false;
        QTest::newRow("shown, asking") << true << true << 0 << false;
        QTest::newRow("not shown") << false << false << 0 << false;
        QTest::newRow("not shown, asking") << false << true << 0 << false;
    }
    void mayAsk()
    {
        QFETCH(bool, shown);
        QFETCH(bool, asking);
        QFETCH(int, inRow);
        QFETCH(bool, may);
        QCOMPARE(WebRules::mayAsk(shown, asking, inRow), may);
    }

    // A view is seen while its window is shown, whether or not the view
    // itself is.
    void isShown_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("viewShown");
        QTest::addColumn<bool>("shown");
        QTest::newRow("never shown") << u"hidden"_s << true << false;
        QTest::newRow("shown") << u"shown"_s << true << true;
        QTest::newRow("shown, the view hidden") << u"shown"_s << false << true;
        QTest::newRow("minimised") << u"minimised"_s << true << true;
        QTest::newRow("closed") << u"closed"_s << true << false;
    }
    void isShown()
    {
        QFETCH(QString, window);
        QFETCH(bool, viewShown);
        QFETCH(bool, shown);
        QWidget top;
        top.resize(200, 100);
        auto *box = new QWidget(&top);
        auto *view = new QWidget(box);
        view->setVisible(viewShown);
        if (window == u"shown"_s || window == u"closed"_s)
            top.show();
        else if (window == u"minimised"_s)
            top.showMinimized();
        if (window == u"closed"_s)
            top.close();
        QCOMPARE(WebRules::isShown(view), shown);
        // The window itself, as the module asks it after a dialog.
        QCOMPARE(WebRules::isShown(&top), shown);
    }
    void noViewIsNotShown() { QVERIFY(!WebRules::isShown(nullptr)); }

    // A download is offered in the desktop's download folder, else in the
    // home folder, never in the working directory (which has a Downloads
    // folder of its own here).
    void downloadFolder_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // the desktop's user-dirs.dirs
        QTest::addColumn<QStringList>("folders"); // made in the home folder
        QTest::addColumn<QString>("file");        // a file made in the home folder
        QTest::addColumn<QString>("folder");      // the answer, in the home folder
        QTest::newRow("Downloads") << QByteArray() << QStringList{u"Downloads"_s} << QString() << u"Downloads"_s;
        QTest::newRow("none: home") << QByteArray() << QStringList() << QString() << u""_s;
        QTest::newRow("Downloads a file: home") << QByteArray() << QStringList() << u"Downloads"_s << u""_s;
        QTest::newRow("named by the desktop")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n") << QStringList{u"Incoming"_s, u"Downloads"_s}
            << QString() << u"Incoming"_s;
        QTest::newRow("named by the desktop, missing: home")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n") << QStringList{u"Downloads"_s} << QString() << u""_s;
    }
    void downloadFolder()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QStringList, folders);
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QTemporaryDir home, config, work;
        QVERIFY(home.isValid() && config.isValid() && work.isValid());
        for (const QString &name : std::as_const(folders))
            QVERIFY(QDir(home.path()).mkdir(name));
        if (!file.isEmpty()) {
            QFile f(QDir(home.path()).filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (!userDirs.isEmpty()) {
            QFile f(QDir(config.path()).filePath(u"user-dirs.dirs"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(userDirs);
        }
        QVERIFY(QDir(work.path()).mkdir(u"Downloads"_s));
        ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
        ScopedEnv configEnv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        ScopedCwd cwd(work.path());
        const QString expected = folder.isEmpty() ? home.path() : QDir(home.path()).filePath(folder);
        QCOMPARE(QDir::cleanPath(WebRules::downloadFolder()), QDir::cleanPath(expected));
    }

    // The rules the module is handed are these, each one set.
    void pageRulesAreTheLayersRules()
    {
        const WebPageRules rules = WebRules::pageRules();
        QVERIFY(rules.isShown && rules.mayAsk && rules.safeFileName && rules.downloadFolder);
        QWidget window;
        auto *view = new QWidget(&window);
        QVERIFY(!rules.isShown(view));
        window.show();
        QVERIFY(rules.isShown(view));
        QVERIFY(rules.mayAsk(true, false, WebRules::kDialogsInRow - 1));
        QVERIFY(!rules.mayAsk(true, false, WebRules::kDialogsInRow));
        QCOMPARE(rules.safeFileName(u"../\u202e.bashrc"_s), u"_.bashrc"_s);
        QTemporaryDir home;
        ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
        ScopedEnv configEnv("XDG_CONFIG_HOME", QByteArray());
        QCOMPARE(rules.downloadFolder(), WebRules::downloadFolder());
    }
};

QTEST_MAIN(TestWebRules)
#include "test_webrules.moc"
