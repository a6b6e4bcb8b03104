// The application with components it does not know by class: a key pressed in
// any window is looked up in the menus of the controls on the way up from the
// focused widget (the video window's keys are its owner's), and each
// component's own preparation runs after the main window's first paint.
#include "../common/testmain.h"
#include "platform/controls/formreader.h"
#include "platform/controls/forms.h"
#include "platform/controls/stdctrls.h"
#include "platform/media/mediadevice.h"
#include "platform/media/videowindow.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A component of a kind the application layer has never heard of, with work
// to do ahead in two steps, the first of which asks to run again.
class TAheadProbe : public TComponent
{
    Q_OBJECT
public:
    using TComponent::TComponent;
    QList<std::function<bool()>> preparation() const override
    {
        return {[this] { return ++m_firstCalls < 3; }, [this] { return ++m_secondCalls, false; }};
    }
    mutable int m_firstCalls = 0;
    mutable int m_secondCalls = 0;
};

namespace {

const QString kDescription = uR"(object ProbeForm: TProbeForm
  ClientWidth = 200
  ClientHeight = 100
  PopupMenu = FormMenu
  object Memo1: TMemo
    Left = 10
    Top = 10
    Width = 120
    Height = 60
    PopupMenu = MemoMenu
  end
  object Panel1: TPanel
    Left = 10
    Top = 75
    Width = 120
    Height = 20
    PopupMenu = PanelMenu
  end
  object Ahead1: TAheadProbe
  end
  object FormMenu: TPopupMenu
    object FormItem: TMenuItem
      Caption = 'Form'
      ShortCut = 'Ctrl+K'
      OnClick = ItemClick
    end
  end
  object PanelMenu: TPopupMenu
    object PanelItem: TMenuItem
      Caption = 'Panel'
      ShortCut = 'Ctrl+K'
      OnClick = ItemClick
    end
  end
  object MemoMenu: TPopupMenu
    object MemoItem: TMenuItem
      Caption = 'Memo'
      ShortCut = 'Ctrl+K'
      OnClick = ItemClick
    end
  end
end
)"_s;

QString g_descriptionPath;

} // namespace

class TMenuForm : public TForm
{
    Q_OBJECT
public:
    TMenuForm() : TForm(u":/none"_s) {}
};

class TProbeForm : public TForm
{
    Q_OBJECT
public:
    TProbeForm() : TForm(g_descriptionPath) {}
    QStringList clicked;

public Q_SLOTS:
    void ItemClick(QObject *sender) { clicked << sender->objectName(); }
};

// Painted by nobody: the window is only there to take keys.
class QuietVideoWindow : public VideoWindow
{
public:
    using VideoWindow::VideoWindow;

protected:
    void paintEvent(QPaintEvent *) override {}
};

class TestApplication : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    TProbeForm *m_form = nullptr;
    std::unique_ptr<QSignalSpy> m_prepared;

    // Gives `window` the keyboard and `widget` (in it) the focus.
    static bool focus(QWidget *window, QWidget *widget)
    {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        widget->setFocus();
        return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        ComponentRegistry::add<TAheadProbe>(u"TAheadProbe"_s);
        g_descriptionPath = m_dir.filePath(u"probe.form"_s);
        QFile file(g_descriptionPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kDescription.toUtf8());
        file.close();
        m_prepared = std::make_unique<QSignalSpy>(Application, &TApplication::preparedAhead);
        Application->CreateForm(m_form);
        QCOMPARE(Application->MainForm(), m_form);
        m_form->setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_form->window()));
    }

    // The control each kind of widget stands for, the one whose menus its keys
    // are offered to.
    void controlOfAWidget()
    {
        auto *memo = qobject_cast<TMemo *>(m_form->FindComponent(u"Memo1"_s));
        QVERIFY(memo);
        QCOMPARE(TControl::of(m_form->widget()), m_form);
        QCOMPARE(TControl::of(memo->widget()), memo);
        // The widgets inside a control are reached through their parents.
        QCOMPARE(TControl::of(memo->edit()), nullptr);
        QuietVideoWindow video(m_form->window(), nullptr);
        QCOMPARE(TControl::of(&video), m_form);
        QWidget stranger;
        QCOMPARE(TControl::of(&stranger), nullptr);
        QCOMPARE(TControl::of(nullptr), nullptr);
        // A link ended stands for nothing.
        TControl::linkWidget(&video, nullptr);
        QCOMPARE(TControl::of(&video), nullptr);
    }

    // A form with a main menu is shown in a frame that holds the menu bar:
    // that window stands for the form too.
    void formFrameStandsForItsForm()
    {
        TMenuForm form;
        FormReader::build(&form, *FormReader::parse(
            u"object MenuForm: TMenuForm\n ClientWidth = 100\n ClientHeight = 50\n Menu = MainMenu1\n"
            u" object MainMenu1: TMainMenu\n  object N1: TMenuItem\n   Caption = 'One'\n  end\n end\nend\n"_s,
            u"t.form"_s), u"t.form"_s);
        form.setVisible(true);
        QVERIFY(form.window() != form.widget());
        QCOMPARE(TControl::of(form.window()), &form);
        QCOMPARE(TControl::of(form.widget()), &form);
        form.setVisible(false);
    }

    void keysReachTheMenuOfTheirControl_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("taken");
        QTest::newRow("the form's window") << u"form"_s << u"FormItem"_s;
        QTest::newRow("a windowed control") << u"panel"_s << u"PanelItem"_s;
        QTest::newRow("a widget inside a windowed control") << u"memo text"_s << u"MemoItem"_s;
        QTest::newRow("the form's video window") << u"video"_s << u"FormItem"_s;
        QTest::newRow("a window of no control") << u"stranger"_s << QString();
    }
    void keysReachTheMenuOfTheirControl()
    {
        QFETCH(QString, where);
        QFETCH(QString, taken);
        auto *memo = qobject_cast<TMemo *>(m_form->FindComponent(u"Memo1"_s));
        auto *panel = qobject_cast<TPanel *>(m_form->FindComponent(u"Panel1"_s));
        QVERIFY(memo && panel);
        QuietVideoWindow video(m_form->window(), nullptr);
        video.resize(160, 90);
        QWidget stranger;
        stranger.resize(100, 50);
        const QHash<QString, std::pair<QWidget *, QWidget *>> places{
            {u"form"_s, {m_form->window(), m_form->widget()}},
            {u"panel"_s, {m_form->window(), panel->widget()}},
            {u"memo text"_s, {m_form->window(), memo->edit()}},
            {u"video"_s, {&video, &video}},
            {u"stranger"_s, {&stranger, &stranger}},
        };
        const auto [window, widget] = places.value(where);
        QVERIFY(window);
        QVERIFY(focus(window, widget));
        m_form->clicked.clear();
        QTest::keyClick(widget, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(m_form->clicked, taken.isEmpty() ? QStringList() : QStringList{taken});
    }

    // The probe's steps ran after the first paint, each until it said it was
    // done, though the application knows nothing of its class.
    void componentsPrepareAhead()
    {
        auto *probe = qobject_cast<TAheadProbe *>(m_form->FindComponent(u"Ahead1"_s));
        QVERIFY(probe);
        QTRY_COMPARE_WITH_TIMEOUT(m_prepared->count(), 1, 10000);
        QCOMPARE(probe->m_firstCalls, 3);
        QCOMPARE(probe->m_secondCalls, 1);
    }

};

KAVRO_TEST_MAIN(TestApplication)
#include "test_application.moc"
