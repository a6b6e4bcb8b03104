// The program's texts around its own Russian ones follow the desktop's language:
// Qt's dialogs and the media device's error texts. Run once under a Russian and
// once under an English locale (KAVRO_EXPECT_LANGUAGE says which).
#include "../common/modal.h"
#include "../common/testmain.h"
#include "platform/controls/dialogs.h"
#include "platform/core/exceptions.h"
#include "platform/media/mediadevice.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
bool russian()
{
    return qEnvironmentVariable("KAVRO_EXPECT_LANGUAGE") == u"ru"_s;
}

// The expected text in the language under test.
QString expect(const QString &ru, const QString &en)
{
    return russian() ? ru : en;
}

QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}
} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localeComesFromTheEnvironment()
    {
        QCOMPARE(QLocale().language(), russian() ? QLocale::Russian : QLocale::C);
    }

    // Qt's own open dialog: its labels, its buttons, and its message for a
    // name that does not exist.
    void openDialog()
    {
        QTemporaryDir dir;
        TOpenDialog dialog;
        dialog.setOptions(dialog.Options() | TOpenDialog::ofFileMustExist);
        dialog.setFileName(dir.filePath(u"x"_s));
        QString lookIn, fileName, open, cancel;
        std::shared_ptr<SeenBox> box;
        QObject context;
        duringModal(&context, [&] {
            QFileDialog *d = dialog.activeDialog();
            QVERIFY(d);
            lookIn = d->findChild<QLabel *>(u"lookInLabel"_s)->text();
            fileName = withoutMnemonic(d->findChild<QLabel *>(u"fileNameLabel"_s)->text());
            auto *buttons = d->findChild<QDialogButtonBox *>();
            open = withoutMnemonic(buttons->button(QDialogButtonBox::Open)->text());
            cancel = buttons->button(QDialogButtonBox::Cancel)->text();
            // A name that is not there: the dialog says so and stays open.
            d->findChild<QLineEdit *>(u"fileNameEdit"_s)->setText(u"missing.mp3"_s);
            box = answerNextBox();
            static_cast<QDialog *>(d)->accept();
        }, [&] {
            // Whatever the checks found, the dialog goes, or Execute would not return.
            if (QFileDialog *d = dialog.activeDialog())
                QTimer::singleShot(0, d, [d] { d->reject(); });
        });
        QVERIFY(!dialog.Execute());
        KAVRO_STOP_IF_FAILED();
        QCOMPARE(lookIn, expect(u"Перейти к:"_s, u"Look in:"_s));
        QCOMPARE(fileName, expect(u"Имя файла:"_s, u"File name:"_s));
        QCOMPARE(open, expect(u"Открыть"_s, u"Open"_s));
        QCOMPARE(cancel, expect(u"Отмена"_s, u"Cancel"_s));
        QVERIFY(box && box->seen);
        QVERIFY2(box->text.contains(expect(u"Файл не найден."_s, u"File not found."_s)), qPrintable(box->text));
        QVERIFY(box->text.contains(u"missing.mp3"_s));
    }

    // The media device's texts: translated, naming the file (not its folders),
    // and "No MCI device open" the same in every language.
    void mediaErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("ru");
        QTest::addColumn<QString>("en");
        QTest::newRow("not media, named")
            << int(MediaDevice::NotMediaFile) << u"/tmp/Папка/песня.mp3"_s
            << u"Файл «песня.mp3» не является файлом мультимедиа"_s << u"The file \"песня.mp3\" is not a media file"_s;
        QTest::newRow("not found, named")
            << int(MediaDevice::FileNotFound) << u"/media/x/gone.wav"_s
            << u"Не удаётся найти файл «gone.wav». Проверьте, правильно ли указаны путь и имя файла"_s
            << u"Cannot find the file \"gone.wav\". Make sure the path and file name are correct"_s;
        // Both places filled at once: a "%2" in a name is not taken for the seconds.
        QTest::newRow("time-out, a name with %2")
            << int(MediaDevice::OpenTimedOut) << u"/srv/a %2 b.ogg"_s
            << u"Файл «a %2 b.ogg» не подготовлен к воспроизведению за 10 секунд"_s
            << u"The file \"a %2 b.ogg\" did not become ready to play within 10 seconds"_s;
        QTest::newRow("not media, no name")
            << int(MediaDevice::NotMediaFile) << QString() << u"Файл не является файлом мультимедиа"_s
            << u"The file is not a media file"_s;
        QTest::newRow("device failure ignores the name")
            << int(MediaDevice::DeviceFailure) << u"/a/b.mp3"_s << u"Устройство мультимедиа сообщило об ошибке"_s
            << u"The media device reported an error"_s;
        QTest::newRow("no device: one text everywhere")
            << int(MediaDevice::DeviceNotOpen) << u"/a/b.mp3"_s << u"No MCI device open"_s << u"No MCI device open"_s;
        QTest::newRow("unknown code") << 999 << QString() << u"Неизвестный код ошибки"_s << u"Unknown error code"_s;
    }
    void mediaErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, file);
        QFETCH(QString, ru);
        QFETCH(QString, en);
        QCOMPARE(MediaDevice::errorText(code, file), expect(ru, en));
    }

    // What a failed open really raises, from the media module, through the
    // error box's rules.
    void failedOpenNamesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"заметки.mp3"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("This is not music at all.\n").repeated(200));
        f.close();
        MediaDevice device;
        QString raised;
        try {
            device.open(path);
        } catch (const EMCIDeviceError &e) {
            raised = TApplication::errorBoxText(e);
        }
        QCOMPARE(raised, expect(u"Файл «заметки.mp3» не является файлом мультимедиа."_s,
                                u"The file \"заметки.mp3\" is not a media file."_s));
        try {
            device.length();
        } catch (const EMCIDeviceError &e) {
            raised = TApplication::errorBoxText(e);
        }
        QCOMPARE(raised, u"No MCI device open."_s);
    }

    // The web pages' questions and reports, asked by the engine's module:
    // their catalogue is installed with the others, from the start.
    void webPageTexts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("russian");
        QTest::newRow("e-mail link") << u"Open this link in an e-mail program?"_s
                                     << u"Открыть эту ссылку в почтовой программе?"_s;
        QTest::newRow("another scheme") << u"Open this link in the program for \"%1\" addresses?"_s
                                        << u"Открыть эту ссылку в программе для адресов «%1»?"_s;
        QTest::newRow("failed download") << u"The file %1 could not be saved: %2."_s
                                         << u"Не удалось сохранить файл %1: %2."_s;
    }
    void webPageTexts()
    {
        QFETCH(QString, source);
        QFETCH(QString, russian);
        QCOMPARE(QCoreApplication::translate("WebPage", source.toUtf8().constData()), expect(russian, source));
    }

    // A change of the default locale takes effect at the next install, and
    // the earlier translation goes: no mixture of two languages.
    void translationsFollowTheDefaultLocale()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Application->installTranslations();
        const QString inRussian = MediaDevice::errorText(MediaDevice::NotMediaFile);
        const QString cancelRu = QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
        QLocale::setDefault(QLocale::c());
        Application->installTranslations();
        const QString inEnglish = MediaDevice::errorText(MediaDevice::NotMediaFile);
        const QString cancelEn = QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text();
        QLocale::setDefault(before);
        Application->installTranslations();
        QCOMPARE(inRussian, u"Файл не является файлом мультимедиа"_s);
        QCOMPARE(cancelRu, u"Отмена"_s);
        QCOMPARE(inEnglish, u"The file is not a media file"_s);
        QCOMPARE(cancelEn, u"Cancel"_s);
    }
};

KAVRO_TEST_MAIN(TestLanguage)
#include "test_language.moc"
