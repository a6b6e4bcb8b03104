// The error box: its text rules, its look, the silent abort and the capture cancel.
#include "../common/modal.h"
#include "../common/testmain.h"
#include "platform/controls/forms.h"
#include "platform/controls/formreader.h"
#include "platform/controls/stdctrls.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TBoxForm : public TForm
{
    Q_OBJECT
public:
    TBoxForm() : TForm(u":/none"_s) {}
};

class TestErrorBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the message, its inner messages and the text the box should show. The data
    // expects a full stop to be added only when the last character sorts above '.': "Ready?" gives
    // "Ready?." and "a/" gives "a/.", while '!', ',', ')', '-' and a space, all at or below '.',
    // are left alone. The innermost non-empty message is the one shown, and the outer message is
    // used only when every inner one is empty.
    void text_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("inner"); // innermost last
        QTest::addColumn<QString>("shown");
        QTest::newRow("question mark") << u"Ready?"_s << QStringList() << u"Ready?."_s;
        QTest::newRow("exclamation mark") << u"Stop!"_s << QStringList() << u"Stop!"_s;
        QTest::newRow("full stop") << u"Done."_s << QStringList() << u"Done."_s;
        QTest::newRow("letter") << u"No MCI device open"_s << QStringList() << u"No MCI device open."_s;
        QTest::newRow("cyrillic letter") << u"Ошибка"_s << QStringList() << u"Ошибка."_s;
        QTest::newRow("digit") << u"Error 42"_s << QStringList() << u"Error 42."_s;
        QTest::newRow("space") << u"Trailing "_s << QStringList() << u"Trailing "_s;
        QTest::newRow("comma") << u"a,"_s << QStringList() << u"a,"_s;
        QTest::newRow("parenthesis") << u"(x)"_s << QStringList() << u"(x)"_s;
        QTest::newRow("hyphen") << u"x-"_s << QStringList() << u"x-"_s;
        QTest::newRow("slash, above the full stop") << u"a/"_s << QStringList() << u"a/."_s;
        QTest::newRow("empty") << QString() << QStringList() << QString();
        QTest::newRow("inner chain") << u"outer"_s << QStringList{u"middle"_s, u"inner"_s} << u"inner."_s;
        QTest::newRow("empty innermost skipped") << u"outer"_s << QStringList{u"middle!"_s, QString()}
                                                 << u"middle!"_s;
        QTest::newRow("all inner empty") << u"outer"_s << QStringList{QString(), QString()} << u"outer."_s;
    }
    void text()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, inner);
        QFETCH(QString, shown);
        // The chain is built from the innermost message outward, so each new exception wraps the
        // one before it. For {"middle", "inner"}, "inner" is made first with no cause, then
        // "middle" wraps it, and the outer message wraps "middle".
        std::shared_ptr<const Exception> chain;
        for (auto it = inner.crbegin(); it != inner.crend(); ++it)
            chain = std::make_shared<Exception>(*it, chain);
        QCOMPARE(TApplication::errorBoxText(Exception(message, chain)), shown);
    }

    void boxLooksAndOwner()
    {
        TBoxForm form;
        FormReader::build(&form, *FormReader::parse(u"object BoxForm: TBoxForm\n ClientWidth = 100\n ClientHeight = 50\nend\n"_s, u"t.form"_s), u"t.form"_s);
        form.setVisible(true);
        // The box's parent is checked against this window below, so the form must be the active
        // window before the error is raised.
        QVERIFY(QTest::qWaitForWindowActive(form.window()));
        // The answerer starts before the error because the box blocks in its own event loop. Only
        // the answerer's polling timer can press the box's button there.
        auto seen = answerNextBox();
        bool after = false;
        HandlerGuard::run([&] {
            throw EMCIDeviceError(u"No MCI device open"_s);
            after = true; // never reached: the handler ends at the error
        });
        QVERIFY(seen->seen);
        QCOMPARE(seen->title, u"Kavro"_s);
        QCOMPARE(seen->text, u"No MCI device open."_s);
        QCOMPARE(seen->icon, QMessageBox::Critical);
        QCOMPARE(seen->buttons.size(), 1);
        QCOMPARE(seen->parent, form.window());
        // While the box is open the other windows take no input.
        QCOMPARE(seen->modality, Qt::ApplicationModal);
        QVERIFY(!after);
    }

    void nonExceptionErrorsAreShownToo()
    {
        // No form is shown here, so only the text is checked.
        auto seen = answerNextBox();
        HandlerGuard::run([] { throw std::runtime_error("plain failure"); });
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, u"plain failure."_s);
    }

    void abortIsSilent()
    {
        auto seen = answerNextBox();
        HandlerGuard::run([] { throw EAbort(u"quietly"_s); });
        QTest::qWait(100); // time for a box that must not come
        // The answerer is still polling at this point, because it stops only once a box appears.
        QVERIFY(!seen->seen);
        // Clean up the waiting answerer with a real box.
        HandlerGuard::run([] { throw Exception(u"x"_s); });
        QVERIFY(seen->seen);
    }

    void errorCancelsMouseCapture()
    {
        TBoxForm form;
        FormReader::build(&form, *FormReader::parse(
            u"object BoxForm: TBoxForm\n ClientWidth = 100\n ClientHeight = 50\n"
            u" object Image1: TImage\n  Left = 10\n  Top = 10\n  Width = 20\n  Height = 20\n end\nend\n"_s,
            u"t.form"_s), u"t.form"_s);
        form.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(form.window()));
        auto *host = qobject_cast<ControlHost *>(form.widget());
        // The point (15, 15) lies inside Image1, which spans 10 to 30 on both axes. Pressing there
        // makes the host capture the mouse for that image.
        QTest::mousePress(host, Qt::LeftButton, {}, QPoint(15, 15));
        QVERIFY(host->captureControl());
        auto seen = answerNextBox();
        HandlerGuard::run([] { throw EInvalidOperation(u"boom"_s); });
        QVERIFY(seen->seen);
        QVERIFY(!host->captureControl());
        // The release matches the earlier press, so the button is not left held down once the
        // capture has been cancelled.
        QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(15, 15));
    }
};

KAVRO_TEST_MAIN(TestErrorBox)
#include "test_errorbox.moc"
