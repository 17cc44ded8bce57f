#include "desktop/application.h"

#include "desktop/form.h"
#include "desktop/window_system.h"

#include <QSessionManager>
#include <algorithm>

TApplication *Application = nullptr;

GuiApplication::GuiApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Only Terminate ends the loop; the restore tab or a pop-up may still be open after the main window closes.
    setQuitOnLastWindowClosed(false);
}

bool GuiApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (Application)
            Application->HandleException(receiver, std::current_exception());
        return false;
    }
}

void GuardHandler(TObject *sender, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        if (Application)
            Application->HandleException(sender, std::current_exception());
    }
}

void TApplication::Initialize()
{
    // A log-off or shutdown asks the main form, as closing it would.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [this](QSessionManager &manager) {
        bool canClose = true;
        if (mainForm_)
            canClose = mainForm_->CloseQuery();
        if (!canClose)
            manager.cancel();
    });
}

void TApplication::AddForm(TForm *form)
{
    if (!mainForm_)
        mainForm_ = form;
    form->DoCreate();
}

void TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    qApp->exec();
}

void TApplication::Terminate()
{
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TApplication::Restore()
{
    if (mainForm_ && windowsystem::IsIconic(mainForm_))
        mainForm_->RestoreFromMinimized();
}

void TApplication::HandleException(TObject *sender, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        return;
    } catch (...) {
    }
    for (TApplicationEvents *events : events_) {
        if (events->OnException) {
            try {
                events->OnException(sender, error);
            } catch (...) {
                // A failing handler must not take the loop down.
            }
            return;
        }
    }
}

TApplicationEvents::TApplicationEvents(QObject *owner) : QObject(owner)
{
    if (Application)
        Application->events_.push_back(this);
}

TApplicationEvents::~TApplicationEvents()
{
    if (Application) {
        auto &list = Application->events_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}
