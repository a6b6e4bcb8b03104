// TForm: a top-level window built from its stored form description.
#pragma once

#include "platform/controls/controls.h"

#include <QEventLoop>
#include <QPointer>

#include "platform/controls/menus.h"


class QMenuBar;
class QVBoxLayout;

class TForm : public TWinControl
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int ClientWidth READ ClientWidth WRITE setClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight WRITE setClientHeight)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(TPosition Position READ Position WRITE setPosition)
    Q_PROPERTY(TMainMenu *Menu READ Menu WRITE setMenu)
    Q_PROPERTY(int PixelsPerInch MEMBER m_pixelsPerInch)
    Q_PROPERTY(int TextHeight MEMBER m_textHeight)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
    Q_PROPERTY(TWinControl *ActiveControl READ ActiveControl WRITE setActiveControl)

public:
    enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
    Q_ENUM(TBorderStyle)
    enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                     poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
    Q_ENUM(TPosition)

    // `description` names the stored form description (a resource path).
    explicit TForm(const QString &description, TComponent *owner = nullptr);
    ~TForm() override;

    // Builds the form's components from its description; raises EReadError.
    void loadDescription();

    void setCaption(const QString &caption) override;
    int ClientWidth() const { return m_clientSize.width(); }
    int ClientHeight() const { return m_clientSize.height(); }
    void setClientWidth(int w);
    void setClientHeight(int h);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle style);
    TPosition Position() const { return m_position; }
    void setPosition(TPosition position) { m_position = position; }
    TMainMenu *Menu() const { return m_menu; }
    void setMenu(TMainMenu *menu);
    int ModalResult() const { return m_modalResult; }
    // The control that has the focus at the window's first showing.
    TWinControl *ActiveControl() const { return m_activeControl; }
    void setActiveControl(TWinControl *c) { m_activeControl = c; }
    void setModalResult(int result);

    void setVisible(bool visible) override;
    // Shows the window and runs a nested event loop until it is closed; the
    // window is hidden again afterwards.
    int ShowModal();
    void Close();
    // The move request: the window follows the pointer until the left button is
    // released, as after a press on a caption bar; returns when the move ends.
    // Without the left button held there is nothing to follow.
    void SendMoveRequest();
    bool isModal() const { return m_modalLoop != nullptr; }
    // Has screen readers say `text` now, as a notification of this window
    // (what a sighted user sees change in it); nothing shows.
    void Announce(const QString &text);

    // The title the window shows to the window manager and the task bar in
    // place of its Caption (a null text: the Caption).
    void setTaskBarTitle(const QString &title);
    // The window this one belongs to: it has no task-bar entry of its own and
    // stays above its owner.
    void setOwnerForm(TForm *owner);

    // The top-level window: the client area itself, or the frame that holds a menu bar above it.
    QWidget *window() const;

    QByteArray eventSignature(const QByteArray &event) const override;
    void Loaded() override;

    // Run by the application once the form is built (OnCreate).
    void DoCreate();

Q_SIGNALS:
    // The window has been painted for the first time.
    void firstPainted();
    // The window has been closed (by its close command or the window manager).
    void closed();

protected:
    void applyGeometry() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Limits a window larger than the available area of its screen to that
    // area and moves it inside; leaves a window that fits as it is.
    // `place`: the window has not been on the screen yet, so it is centred
    // there rather than moved the least way in.
    void fitToScreen(bool place);
    // Gives the client area `size`, the aligned controls following it.
    void resizeClient(QSize size);

    // Shows `w` again if it has not reached the screen half a second after showing.
    static void ensureShown(QWidget *w);

    void updateWindowTitle();
    void updateWindowFlags();
    void makeMenuFrame();
    bool windowEvent(QEvent *event);
    friend class FormWindow;
    friend class FormFrame;

    QString m_description;
    QString m_taskBarTitle;
    QPointer<TForm> m_ownerForm;
    QSize m_clientSize; // as designed; smaller on the screen when it does not fit there
    TBorderStyle m_borderStyle = bsSizeable;
    TPosition m_position = poDesigned;
    QPointer<TMainMenu> m_menu;
    QPointer<TWinControl> m_activeControl;
    QWidget *m_frame = nullptr;     // holds the menu bar and the client area
    QMenuBar *m_menuBar = nullptr;
    int m_pixelsPerInch = 96;
    int m_textHeight = 13;
    int m_modalResult = 0;
    QEventLoop *m_modalLoop = nullptr;
    bool m_activatePending = false;
    bool m_placed = false;
    QSize m_shownClientSize;        // when limited to a small screen
    bool m_fitPending = false;
};
