// TForm3: the update-check window: a browser, its status bar and a menu bar.
#pragma once

#include "platform/controls/forms.h"
#include "platform/controls/menus.h"
#include "platform/controls/stdctrls.h"
#include "platform/web/webbrowser.h"

// Each Q_PROPERTY uses MEMBER, so Qt's property system reads and writes the matching public
// pointer directly by its name.
class TForm3 : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TWebBrowser *WebBrowser1 MEMBER WebBrowser1)
    Q_PROPERTY(TStatusBar *StatusBar1 MEMBER StatusBar1)
    Q_PROPERTY(TEdit *Edit1 MEMBER Edit1)
    Q_PROPERTY(TMainMenu *MainMenu1 MEMBER MainMenu1)
    Q_PROPERTY(TMenuItem *N1 MEMBER N1)
    Q_PROPERTY(TMenuItem *N141 MEMBER N141)

public:
    TForm3();
    // Each control pointer starts null through its default member initializer and holds no control
    // until assigned.
    TWebBrowser *WebBrowser1 = nullptr;
    TStatusBar *StatusBar1 = nullptr;
    TEdit *Edit1 = nullptr;
    TMainMenu *MainMenu1 = nullptr;
    TMenuItem *N1 = nullptr, *N141 = nullptr;
    // The address of the last navigation.
    static QString lastAddress();

public Q_SLOTS:
    void N1Click(QObject *Sender);
    void WebBrowser1DownloadBegin(QObject *Sender);
    void WebBrowser1DownloadComplete(QObject *Sender);
    // Cancel is a non-const reference, so a value the handler assigns is seen by the code that
    // raised the call.
    void WebBrowser1FileDownload(QObject *Sender, bool &Cancel);
};

// One global pointer, shared by every file that includes this header.
extern TForm3 *Form3;
