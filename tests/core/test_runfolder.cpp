// The run's own folder: where it is made whatever the environment names, the
// lock that tells a living run's folder from an abandoned one, and what the
// removal of abandoned folders passes over.
#include "platform/core/runfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestRunFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    // A folder under this test's own, made anew.
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

    static void setEnv(const char *name, const QString &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }

private Q_SLOTS:
    void cleanup()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("TMPDIR");
    }

    void base_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("expected");
        // "@" stands for this test's folder of that name.
        QTest::newRow("the runtime folder") << u"@run"_s << u"@tmp"_s << u"@run"_s;
        QTest::newRow("no runtime folder: the temporary one") << QString() << u"@tmp"_s << u"@tmp"_s;
        QTest::newRow("a runtime folder that is not there") << u"@gone/run"_s << u"@tmp"_s << u"@tmp"_s;
        QTest::newRow("a relative runtime folder") << u"run"_s << u"@tmp"_s << u"@tmp"_s;
        QTest::newRow("an empty runtime folder name") << u""_s << u"@tmp"_s << u"@tmp"_s;
        // Qt finds no temporary folder then, and "" + "/kavro-..." would be
        // a folder in the root.
        QTest::newRow("TMPDIR names a missing folder") << QString() << u"@gone/tmp"_s << u"/tmp"_s;
        QTest::newRow("a runtime folder of another user") << u"@theirs"_s << u"@tmp"_s << u"@tmp"_s;
    }
    void base()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, tmpdir);
        QFETCH(QString, expected);
        const auto place = [&](QString v) {
            return v.startsWith(u'@') ? m_root.filePath(v.mid(1)) : v;
        };
        folder(u"run"_s);
        folder(u"tmp"_s);
        const QString theirs = folder(u"theirs"_s);
        if (QTest::currentDataTag() == QByteArray("a runtime folder of another user")) {
            if (::getuid() != 0)
                QSKIP("making a folder of another user needs root");
            QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
        }
        setEnv("XDG_RUNTIME_DIR", runtime.isNull() ? QString() : place(runtime));
        setEnv("TMPDIR", place(tmpdir));
        QCOMPARE(RunFolder::base(), place(expected));
    }

    // A run's folder is made under the base, private, held while the object
    // lives and gone with it; another run passes over it meanwhile.
    void heldWhileItLives()
    {
        const QString base = folder(u"base"_s);
        setEnv("XDG_RUNTIME_DIR", base);
        QString path;
        {
            RunFolder run(u"kavro"_s);
            QVERIFY(run.isValid());
            path = run.path();
            QCOMPARE(QFileInfo(path).absolutePath(), base);
            QVERIFY(QFileInfo(path).fileName().startsWith(u"kavro-"_s));
            QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
            QVERIFY(QFile(path + u"/kept"_s).open(QIODevice::WriteOnly));
            QCOMPARE(RunFolder::removeAbandoned(base, u"kavro"_s), 0);
            QVERIFY(QFileInfo::exists(path + u"/kept"_s));
            RunFolder second(u"kavro"_s);
            QVERIFY(second.isValid() && second.path() != path);
            QVERIFY(QFileInfo::exists(path + u"/kept"_s));
        }
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Abandoned run folders (marked as a run's, named as one, held by
    // nobody) are removed with what they hold; anything else stays, however
    // it is named: a user's own "kavro-" folder in the temporary folder, a
    // "Kavro-" one (another program's, or a test's), a link, a file.
    void removesOnlyAbandonedFolders()
    {
        const QString base = folder(u"abandoned"_s);
        const auto make = [&](const QString &name, bool marked) {
            QVERIFY(QDir().mkpath(base + u"/"_s + name + u"/inside"_s));
            if (marked)
                QVERIFY(QFile(base + u"/"_s + name + u"/.run"_s).open(QIODevice::WriteOnly));
        };
        make(u"kavro-aaaaaa"_s, true);
        make(u"kavro-bbbbbb"_s, true);
        make(u"kavro-cccccc"_s, false);
        make(u"Kavro-dddddd"_s, true);
        make(u"kavro-longer-name"_s, true);
        make(u"other-eeeeee"_s, true);
        QFile plain(base + u"/kavro-ffffff"_s);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString elsewhere = folder(u"elsewhere"_s);
        QVERIFY(QFile(elsewhere + u"/.run"_s).open(QIODevice::WriteOnly));
        QVERIFY(QFile(elsewhere + u"/precious"_s).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(elsewhere, base + u"/kavro-gggggg"_s));

        QCOMPARE(RunFolder::removeAbandoned(base, u"kavro"_s), 2);
        QStringList left = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        left.sort();
        QCOMPARE(left, (QStringList{u"Kavro-dddddd"_s, u"kavro-cccccc"_s, u"kavro-ffffff"_s, u"kavro-gggggg"_s,
                                    u"kavro-longer-name"_s, u"other-eeeeee"_s}));
        // The link is not followed into the folder it names.
        QVERIFY(QFileInfo::exists(elsewhere + u"/precious"_s));
    }

    // A base where nothing can be made: no folder, and no harm.
    void noFolderWhereNothingCanBeMade()
    {
        if (::getuid() == 0)
            QSKIP("root may write into a read-only folder");
        const QString base = folder(u"readonly"_s);
        QVERIFY(QFile::setPermissions(base, QFile::ReadOwner | QFile::ExeOwner));
        setEnv("XDG_RUNTIME_DIR", base);
        setEnv("TMPDIR", base);
        // Not this base (it cannot be written), so /tmp.
        QCOMPARE(RunFolder::base(), u"/tmp"_s);
        QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestRunFolder)
#include "test_runfolder.moc"
