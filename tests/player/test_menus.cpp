// The player's context menus: structure, shortcuts in both views, right-click routing, view switching.
#include "../common/modal.h"
#include "../common/player.h"
#include "../common/testmain.h"
#include "platform/controls/accessibility.h"
#include "platform/graphics/graphics.h"
#include "player/SDIMAIN.h"

#include <QFileDialog>
#include <QMenu>
#include <QAccessible>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test slot gets its own player window: init builds it through showPlayer before the slot and
// cleanup destroys it after, so a view switch, a hidden button or a closed window in one test
// never reaches the next.
class TestMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<TForm1> m_form;

    // Dereferences m_form without a check, so it is usable only between init and cleanup.
    TForm1 &form() { return *m_form; }
    // The mouse clicks and context-menu events below go to this host, and their points are in its
    // coordinates; qobject_cast yields null if the widget is of another type.
    ControlHost *host() { return qobject_cast<ControlHost *>(m_form->widget()); }

private Q_SLOTS:
    // Picture loading for PNG and JPEG is registered once, before any slot builds a form and loads
    // its pictures.
    void initTestCase() { TPicture::RegisterPngAndJpeg(); }

    void init() { showPlayer(m_form); }
    void cleanup() { m_form.reset(); }

    void structure()
    {
        QMenu menu;
        // The menu's actions are built from PopupMenu1's items so they can be read through QMenu;
        // a separator reads as "-".
        form().PopupMenu1->Items()->fillMenu(&menu);
        // Each item as the menu shows it: its caption, then its shortcut
        // after a tab where it has one.
        auto texts = [](QMenu *m) {
            QStringList t;
            for (QAction *a : m->actions()) {
                QString text = a->isSeparator() ? u"-"_s : a->text();
                if (!a->shortcut().isEmpty())
                    text += u'\t' + a->shortcut().toString();
                t << text;
            }
            return t;
        };
        QCOMPARE(texts(&menu), (QStringList{u"Открыть файл...\tIns"_s, u"-"_s, u"Воспроизведение"_s, u"Вид"_s,
                                            u"Справка"_s, u"-"_s, u"Выйти\tShift+Del"_s}));
        // Indices count separators too: 2 is Воспроизведение after "Открыть файл..." and the
        // separator, 3 is Вид and 4 is Справка.
        auto sub = [&](QMenu *m, int i) { return m->actions().at(i)->menu(); };
        QCOMPARE(texts(sub(&menu, 2)), (QStringList{u"Воспроивести\tCtrl+P"_s, u"Пауза\tCtrl+H"_s, u"Стоп\tCtrl+S"_s}));
        QCOMPARE(texts(sub(&menu, 3)), QStringList{u"Кнопки"_s});
        // Only the Latin captions get an access key.
        QCOMPARE(texts(sub(sub(&menu, 3), 0)), (QStringList{u"Классический\tCtrl+I"_s, u"Интерфейс &Mirest\tCtrl+L"_s}));
        QCOMPARE(texts(sub(&menu, 4)), (QStringList{u"Сообщение об ошибке...\tCtrl+E"_s, u"Проверка обновлений...\tCtrl+U"_s,
                                                    u"Пожертвования...\tF10"_s, u"-"_s, u"О программе &Kavro...\tF1"_s}));
        QMenu menu2;
        form().PopupMenu2->Items()->fillMenu(&menu2);
        QCOMPARE(texts(&menu2), QStringList{u"Закрыть"_s});
        // Glyphs: white drawn transparent; the coin is the wider one.
        const QIcon open = menu.actions().at(0)->icon();
        QVERIFY(!open.isNull());
        const QImage glyph = open.pixmap(16, 16).toImage();
        QCOMPARE(qAlpha(glyph.pixel(0, 15)), 0);
        // Glyph sizes differ: N2's is 20 wide and N17's 16, while N35, whose click handler the
        // tests use to switch to the classic view, has no glyph.
        QCOMPARE(form().N2->Bitmap().size(), QSize(20, 16));
        QCOMPARE(form().N17->Bitmap().size(), QSize(16, 16));
        QVERIFY(form().N35->Bitmap().isNull());
    }

    // The key binding has three parts separated by ';': the access key without its '&', an
    // always-empty middle part, and the shortcut; sub-menu rows have none at all.
    void accessibleItems_data()
    {
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keyBinding");
        QTest::addColumn<bool>("subMenu");
        QTest::newRow("open") << QList<int>{0} << u"Открыть файл..."_s << u";;Ins"_s << false;
        QTest::newRow("submenu") << QList<int>{2} << u"Воспроизведение"_s << QString() << true;
        QTest::newRow("play") << QList<int>{2, 0} << u"Воспроивести"_s << u";;Ctrl+P"_s << false;
        QTest::newRow("submenu of a submenu") << QList<int>{3, 0} << u"Кнопки"_s << QString() << true;
        QTest::newRow("access key and shortcut") << QList<int>{3, 0, 1} << u"Интерфейс Mirest"_s << u"M;;Ctrl+L"_s
                                                 << false;
        QTest::newRow("about") << QList<int>{4, 4} << u"О программе Kavro..."_s << u"K;;F1"_s << false;
        QTest::newRow("exit") << QList<int>{6} << u"Выйти"_s << u";;Shift+Del"_s << false;
    }
    // What assistive technology reads of a menu item: its caption as its
    // name, without the shortcut, and its access key and shortcut as its key
    // binding, in the three parts screen readers take apart
    // ("<access key>;<path>;<shortcut>"); an item with a sub-menu reads as
    // one that expands.
    void accessibleItems()
    {
        QFETCH(QList<int>, path);
        QFETCH(QString, name);
        QFETCH(QString, keyBinding);
        QFETCH(bool, subMenu);
        QMenu menu;
        makeMenuAccessible(&menu);
        form().PopupMenu1->Items()->fillMenu(&menu);
        // The menu is shown and awaited, so its nested items can be reached through the
        // accessibility tree.
        menu.popup(form().window()->pos());
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(&menu);
        // Worked path {3, 0, 1}: child 3 of the menu is Вид; its child 0 is its sub-menu, whose
        // child 0 is Кнопки; that item's child 0 is its sub-menu, whose child 1 is "Интерфейс
        // Mirest".
        for (qsizetype i = 0; i < path.size(); ++i) {
            QVERIFY(item);
            if (i > 0)
                item = item->child(0); // the submenu of the item above
            QVERIFY(item);
            item = item->child(path[i]);
        }
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->parent()->role(), QAccessible::PopupMenu);
        QCOMPARE(item->text(QAccessible::Name), name);
        // Accelerator gives only the third part: section(';', 2) of "M;;Ctrl+L" is "Ctrl+L", and
        // of an empty string is empty.
        QCOMPARE(item->text(QAccessible::Accelerator), keyBinding.section(u';', 2));
        // A sub-menu item must report both expandable and collapsed; a plain item neither.
        QCOMPARE(bool(item->state().expandable), subMenu);
        QCOMPARE(bool(item->state().collapsed), subMenu);
        QAccessibleActionInterface *actions = item->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->keyBindingsForAction(actions->actionNames().value(0)).value(0), keyBinding);
        // Closed so the popup does not outlive this data row.
        menu.close();
    }

    // Only the title picture itself routes to PopupMenu2; edges lying over title rows, other
    // controls and the bare cream field all fall to the window's PopupMenu1.
    void rightClickRouting_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("menu");
        QTest::newRow("title picture") << QPoint(300, 10) << u"PopupMenu2"_s;
        QTest::newRow("left edge over the title") << QPoint(3, 15) << u"PopupMenu1"_s;
        QTest::newRow("right edge column over the title") << QPoint(639, 20) << u"PopupMenu1"_s;
        QTest::newRow("skin button") << QPoint(85, 45) << u"PopupMenu1"_s;
        QTest::newRow("gauge") << QPoint(400, 45) << u"PopupMenu1"_s;
        QTest::newRow("bottom edge") << QPoint(300, 68) << u"PopupMenu1"_s;
        QTest::newRow("bottom right piece") << QPoint(600, 67) << u"PopupMenu1"_s;
        QTest::newRow("cream field") << QPoint(170, 45) << u"PopupMenu1"_s;
    }
    void rightClickRouting()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, menu);
        // Armed before the click so it records the name and top-left of the menu the click opens.
        auto seen = answerNextMenu();
        QTest::mouseClick(host(), Qt::RightButton, {}, point);
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->name, menu);
        // At the pointer, or moved left as far as needed to stay on the screen.
        const QPoint at = host()->mapToGlobal(point);
        QCOMPARE(seen->topLeft.y(), at.y());
        QVERIFY(seen->topLeft.x() <= at.x());
        // An exact x is required only left of 400, where the test expects the menu to fit; further
        // right it may sit further left.
        if (point.x() < 400)
            QCOMPARE(seen->topLeft.x(), at.x());
    }

    void rightClickOnSkinButtonIssuesNoCommand()
    {
        auto menu = answerNextMenu();
        QStringList pictures;
        // The pictures the play button shows, in order.
        const QImage pressed = form().Image13->Picture(), hover = form().Image8->Picture();
        // While held, the right button shows the play button's pressed picture, and after release
        // its hover picture.
        QTest::mousePress(host(), Qt::RightButton, {}, QPoint(85, 45));
        QCOMPARE(form().Image6->Picture(), pressed);
        QTest::mouseRelease(host(), Qt::RightButton, {}, QPoint(85, 45));
        QTRY_VERIFY(menu->seen);
        QCOMPARE(form().Image6->Picture(), hover);
        // No command: the device was never touched.
        QCOMPARE(form().Caption(), u"Kavro"_s);
        // A closed device shows no playback command was issued by the click.
        QVERIFY(!form().MediaPlayer1->device()->isOpen());
    }

    void classicBarPassesRightClickToWindow()
    {
        // Called directly with a null sender to switch to the classic view, so the bar is shown.
        form().N35Click(nullptr);
        auto seen = answerNextMenu();
        QWidget *bar = form().MediaPlayer1->widget();
        QVERIFY(bar->isVisible());
        // The click lands inside the bar's own widget, yet the window's menu must open.
        QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(40, 10));
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->name, u"PopupMenu1"_s);
    }

    void keyboardMenuKeyOpensAtTopLeft()
    {
        auto seen = answerNextMenu();
        // A keyboard-reason event carries no pointer position, so the menu must open at the host's
        // top-left.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
        QApplication::sendEvent(host(), &event);
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->name, u"PopupMenu1"_s);
        QCOMPARE(seen->topLeft, host()->mapToGlobal(QPoint(0, 0)));
    }

    // Shift+F10 brings the request the Menu key brings, in both views; the
    // classic view's bar passes it on to the window.
    void shiftF10OpensMenuAtTopLeft_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::newRow("picture buttons") << false;
        QTest::newRow("classic bar") << true;
    }
    void shiftF10OpensMenuAtTopLeft()
    {
        QFETCH(bool, classic);
        classic ? form().N35Click(nullptr) : form().Mirest2Click(nullptr);
        QWidget *target = form().window();
        if (classic) {
            // The window is activated and the bar focused, waiting until focus really arrives, so
            // Shift+F10 is delivered to the bar rather than the window.
            form().window()->activateWindow();
            target = form().MediaPlayer1->widget();
            target->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), target);
        }
        auto seen = answerNextMenu();
        QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(seen->seen);
        QCOMPARE(seen->name, u"PopupMenu1"_s);
        QCOMPARE(seen->topLeft, host()->mapToGlobal(QPoint(0, 0)));
        // Returns to the picture-button view after either row.
        form().Mirest2Click(nullptr);
    }

    void viewSwitchingByShortcut()
    {
        const QList<TImage *> skin{form().Image1, form().Image2, form().Image6, form().Image5, form().Image4};
        auto allSkin = [&](bool visible) {
            return std::all_of(skin.begin(), skin.end(), [&](TImage *i) { return i->Visible() == visible; });
        };
        QVERIFY(allSkin(true));
        QVERIFY(!form().MediaPlayer1->Visible());
        QTest::keyClick(form().window(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(allSkin(false));
        QVERIFY(form().MediaPlayer1->Visible());
        QVERIFY(form().MediaPlayer1->widget()->isVisible());
        QTest::keyClick(form().window(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(allSkin(false));
        // In the classic view with the bar focused, the shortcuts still work.
        form().MediaPlayer1->SetFocus();
        QTRY_VERIFY(form().MediaPlayer1->widget()->hasFocus());
        // Ctrl+L goes to whatever holds focus, here the bar, and must still bring the picture
        // buttons back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(allSkin(true));
        QVERIFY(!form().MediaPlayer1->Visible());
        // The buttons are back in their places.
        QCOMPARE(form().ControlAtPos(QPoint(85, 45)), form().Image6);
    }

    void insertOpensTheDialogWithoutTheMenuEverOpened()
    {
        // Set only once the dialog is found inside its loop, and checked after the key click
        // returns.
        bool shown = false;
        // The checks run in the dialog's loop; the dialog goes whatever they find.
        QObject scope;
        // The first callback checks the dialog while its modal loop runs; the second rejects any
        // dialog still open so the loop ends.
        duringModal(
            &scope,
            [&] {
                QTRY_VERIFY(form().OpenDialog1->activeDialog());
                shown = true;
                QCOMPARE(form().OpenDialog1->activeDialog()->windowTitle(), u"Открыть файл мультимедиа"_s);
            },
            [&] {
                if (QFileDialog *dialog = form().OpenDialog1->activeDialog())
                    dialog->reject();
            },
            50);
        // Insert alone opens the file dialog; no menu is shown first.
        QTest::keyClick(form().window(), Qt::Key_Insert);
        // A check that failed inside the dialog's loop ends the slot here.
        KAVRO_STOP_IF_FAILED();
        QVERIFY(shown);
        // Cancelled: nothing changed.
        QCOMPARE(form().Caption(), u"Kavro"_s);
    }

    void shortcutsDoNothingWhileAMenuIsOpen()
    {
        // Starts true, so if the callback never runs the final check fails rather than passing by
        // default.
        bool classicWhileOpen = true;
        // The checks run in the menu's loop; the menu goes whatever they find.
        QObject scope;
        duringModal(
            &scope,
            [&] {
                QTRY_VERIFY(QApplication::activePopupWidget());
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_I, Qt::ControlModifier);
                classicWhileOpen = form().MediaPlayer1->Visible();
            },
            [] {
                if (QWidget *popup = QApplication::activePopupWidget())
                    popup->close();
            });
        // The right click on the cream field opens PopupMenu1, whose loop runs the callbacks
        // above.
        QTest::mouseClick(host(), Qt::RightButton, {}, QPoint(170, 45));
        KAVRO_STOP_IF_FAILED();
        QVERIFY(!classicWhileOpen);
    }

    void closeItemsCloseTheWindow_data()
    {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("Выйти by Shift+Del") << true;
        QTest::newRow("Закрыть from the title menu") << false;
    }
    void closeItemsCloseTheWindow()
    {
        QFETCH(bool, byShortcut);
        if (byShortcut) {
            QTest::keyClick(form().window(), Qt::Key_Delete, Qt::ShiftModifier);
        } else {
            // The helper is given N1 for this row, which expects the title menu's Закрыть to leave
            // the window hidden.
            auto seen = answerNextMenu(u"N1"_s);
            QTest::mouseClick(host(), Qt::RightButton, {}, QPoint(300, 10));
            QTRY_VERIFY(seen->seen);
        }
        // Retried, since the window may be hidden only after pending events are handled.
        QTRY_VERIFY(!form().window()->isVisible());
    }
};

KAVRO_TEST_MAIN(TestMenus)
#include "test_menus.moc"
