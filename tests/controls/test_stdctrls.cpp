// The standard controls with a Qt control made late: values set before and after it is made reach it, and typing is read back.
#include "platform/controls/stdctrls.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStdCtrls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each value is set once: either while the Qt control is not made yet (as the
    // form reader does) or once it is.
    void valuesReachTheWidget_data()
    {
        QTest::addColumn<bool>("madeFirst");
        QTest::newRow("set before the widget is made") << false;
        QTest::newRow("set after the widget is made") << true;
    }

    void valuesReachTheWidget()
    {
        QFETCH(bool, madeFirst);
        TMemo memo;
        TButton button;
        TEdit edit;
        TStatusBar status;
        if (madeFirst) {
            memo.edit();
            button.button();
            edit.edit();
            status.bar();
        }
        memo.setLines({u"one"_s, u"two"_s});
        memo.setReadOnly(true);
        memo.setWordWrap(false);
        memo.setScrollBars(TMemo::ssVertical);
        memo.setColor(QColor(1, 2, 3));
        button.setCaption(u"R&D"_s);
        button.setDefault(true);
        edit.setText(u"typed"_s);
        status.setSimpleText(u"Ready"_s);

        QCOMPARE(memo.edit()->toPlainText(), u"one\ntwo"_s);
        QVERIFY(memo.edit()->isReadOnly());
        QCOMPARE(memo.edit()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(memo.edit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo.edit()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo.edit()->palette().color(QPalette::Base), QColor(1, 2, 3));
        QCOMPARE(memo.Lines(), (QStringList{u"one"_s, u"two"_s}));
        // The '&' is a character of the caption, not a shortcut mark.
        QCOMPARE(button.button()->text(), u"R&&D"_s);
        QVERIFY(button.button()->isDefault());
        QCOMPARE(button.Caption(), u"R&D"_s);
        QCOMPARE(edit.edit()->text(), u"typed"_s);
        QCOMPARE(edit.Text(), u"typed"_s);
        QCOMPARE(status.bar()->currentMessage(), u"Ready"_s);
        QCOMPARE(status.SimpleText(), u"Ready"_s);
    }

    // What is typed is what the control reports, and setting another value of
    // the control afterwards neither undoes the typing nor moves the cursor.
    void typingIsKept()
    {
        TMemo memo;
        memo.setLines({u"ab"_s});
        QPlainTextEdit *text = memo.edit();
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(1);
        text->setTextCursor(cursor);
        QTest::keyClick(text, Qt::Key_Return);
        QTest::keyClicks(text, u"x"_s);
        QCOMPARE(memo.Lines(), (QStringList{u"a"_s, u"xb"_s}));
        memo.setReadOnly(true);
        memo.setColor(Qt::yellow);
        QCOMPARE(text->toPlainText(), u"a\nxb"_s);
        QCOMPARE(text->textCursor().position(), 3);
        QVERIFY(text->document()->isUndoAvailable());

        TEdit edit;
        QTest::keyClicks(edit.edit(), u"abc"_s);
        QCOMPARE(edit.Text(), u"abc"_s);
        edit.setText(u"new"_s);
        QCOMPARE(edit.edit()->text(), u"new"_s);
    }

    // A line the text widget splits in two (at a carriage return) is reported as
    // two, and does not make every later setter set the text again.
    void carriageReturnSplitsALine()
    {
        TMemo memo;
        memo.setLines({u"a\rb"_s});
        QPlainTextEdit *text = memo.edit();
        QCOMPARE(memo.Lines(), (QStringList{u"a"_s, u"b"_s}));
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(1);
        text->setTextCursor(cursor);
        memo.setWordWrap(false);
        QCOMPARE(text->textCursor().position(), 1);
    }
};

QTEST_MAIN(TestStdCtrls)
#include "test_stdctrls.moc"
