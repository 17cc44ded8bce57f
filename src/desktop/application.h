// The application object: start-up of the toolkit, the forms, the message loop, and the one place
// where exceptions escaping event handlers end up.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QObject>

#include <exception>
#include <functional>
#include <vector>

using TObject = QObject;

class TForm;

// An exception meant to abort an operation silently; it is never handed to OnException.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// Routes every exception that escapes an event handler to the application's exception handling.
class GuiApplication : public QApplication {
public:
    GuiApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

class TApplication {
public:
    void Initialize();
    void SetIcon(const QIcon &icon) { qApp->setWindowIcon(icon); }
    bool MainFormOnTaskBar = false;  // the main window carries the task bar entry on X11 anyway

    // Creates a form and runs its creation; the first form created becomes the main form.
    template <typename T> void CreateForm(T *&reference)
    {
        reference = new T();
        AddForm(reference);
    }

    void Run();
    void Terminate();
    void Restore();
    TForm *MainForm() const { return mainForm_; }

    // Hands an exception to the installed handlers; called wherever an event handler's exception is caught.
    void HandleException(TObject *sender, std::exception_ptr error);

private:
    friend class TApplicationEvents;
    void AddForm(TForm *form);

    TForm *mainForm_ = nullptr;
    std::vector<class TApplicationEvents *> events_;
};

extern TApplication *Application;

// Installs application-wide event handlers while it exists.
class TApplicationEvents : public QObject {
public:
    explicit TApplicationEvents(QObject *owner);
    ~TApplicationEvents() override;

    std::function<void(TObject *sender, std::exception_ptr E)> OnException;
};

// Runs `handler`, handing any exception it throws to the application instead of letting it escape.
void GuardHandler(TObject *sender, const std::function<void()> &handler);
