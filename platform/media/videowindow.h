// VideoWindow: the window a video's pictures are shown in, owned by the player's window: aspect kept, full screen, the owner's keys.
#pragma once

#include "platform/media/mediaengine.h"

#include <QTimer>
#include <QWidget>

class VideoWindow : public QWidget
{
    Q_OBJECT

public:
    // `owner`: the window this one belongs to: it stays above it, has no
    // task-bar entry of its own, and the owner's keys work here as there.
    // `engine` gives the pictures; it outlives the window.
    VideoWindow(QWidget *owner, MediaEngine *engine);

    // The title: the file's name without its folders, then the program's.
    void setFileName(const QString &fileName);
    // Shows the window without taking the keyboard. The first showing sizes it
    // to the picture, made smaller to fit three quarters of the screen and no
    // smaller than 160x90, and places it clear of the player; later ones keep
    // the place, size and state the user left.
    void present();
    // A new picture is due.
    void pictureChanged() { update(); }
    void setFullScreenMode(bool on);
    // Pictures painted that were new since the previous paint.
    quint64 picturesShown() const { return m_shown; }

Q_SIGNALS:
    // The user closed the window (its close button, the window manager).
    void closedByUser();
    // Shown, hidden, or in or out of full screen.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The size the window first shows at, in device-independent pixels.
    QSize firstSize(QSize displaySize) const;
    // At its first showing: below the player (else above it) on the player's
    // screen, where it fits; otherwise where the window manager puts it.
    void placeBesideOwner();
    void showPointer();

    MediaEngine *m_engine;
    QTimer m_pointerTimer;
    bool m_sized = false;
    // The picture last painted, to count new ones.
    quint64 m_lastSerial = 0;
    quint64 m_shown = 0;
};
