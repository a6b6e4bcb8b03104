// TApplication: title, icon, translations, the window set, the error boxes, orderly end.
#pragma once

#include "platform/core/exceptions.h"
#include "platform/core/guard.h"

#include "platform/core/runfolder.h"

#include <QApplication>
#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QTranslator;
class TForm;

class TApplication : public QObject
{
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    QString Title() const { return m_title; }
    void setTitle(const QString &title);
    QIcon Icon() const { return m_icon; }
    TForm *MainForm() const { return m_mainForm; }
    const QList<TForm *> &Forms() const { return m_forms; }

    // Creates a form, builds it from its description and runs its creation
    // handler. The first form created becomes the main window. An error while
    // building propagates (start-up ends in the start-up error box); an error
    // in the creation handler goes to the error box and start-up goes on.
    template<class T>
    void CreateForm(T *&ref)
    {
        auto *form = new T();
        ref = form;
        adoptForm(form);
    }

    // Runs the start-up steps; on an error escaping them shows the start-up
    // error box and returns 1. Otherwise shows the main form, runs the event
    // loop, destroys the windows last created first and returns 0.
    int start(const std::function<void()> &steps);
    void Terminate();

    // What the handler guard does with an error that escapes a handler: cancels
    // any mouse capture and shows the error box (nothing for a silent EAbort).
    void HandleException(const Exception &e) noexcept;
    void ShowException(const Exception &e);

    // The error box's text: the innermost non-empty message, with "." added
    // when its last character's code is above that of the full stop.
    static QString errorBoxText(const Exception &e);
    // The start-up error box's two CR LF ended lines.
    static QString startupErrorText(const Exception &e);

    // The run's own folder ("" when none could be made).
    QString runFolder() const { return m_runFolder.path(); }

    // Installs the translations for the desktop's language (the default
    // QLocale): Qt's own texts (dialogs, message boxes, the web views) and the
    // media layer's and web pages' texts (the device's errors, the pages'
    // questions). Done by the constructor; again after a change of the
    // default locale. Languages without a translation keep the English texts.
    void installTranslations();

    // Told by the main window's first paint.
    void mainFormPaintedOnce();

Q_SIGNALS:
    // The main window has been painted for the first time: work that must not
    // delay it may start now.
    void mainFormPainted();
    // The work done ahead after that paint (prepareAhead) is done.
    void preparedAhead();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adoptForm(TForm *form);
    // What the forms' components would otherwise do at their first use
    // (each component's preparation, the open dialog's for one), one step per
    // pass of the event loop; then preparedAhead. A step that returns true
    // runs again.
    void prepareAhead();
    void runStepwise(const std::shared_ptr<QList<std::function<bool()>>> &steps);
    void destroyForms();
    // The session's end (SIGTERM, SIGHUP) and Ctrl+C in a terminal (SIGINT)
    // close the main window as its own close command does, so the program
    // ends in order with exit code 0.
    void closeOnTerminationSignals();

    // Qt's own settings of this process (its file dialog keeps a history, the
    // last folder and its column widths there) live in the run's own folder,
    // made anew at every start and removed at the end: nothing is read from
    // or stored between runs. Made before the application object, so that
    // nothing has read settings from elsewhere yet; removed after it.
    RunFolder m_runFolder;
    bool m_settingsMoved;
    QApplication m_qapp;
    QList<QTranslator *> m_translators;
    QString m_title;
    QIcon m_icon;
    QList<TForm *> m_forms;
    TForm *m_mainForm = nullptr;
    bool m_painted = false;
};

extern TApplication *Application;
