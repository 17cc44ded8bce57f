// The main window: the whole client area is the browser, opened on the service's QR login page.
#pragma once

#include "desktop/application.h"
#include "web/browser.h"
#include "desktop/form.h"
#include "desktop/timer.h"

#include <QString>

extern const QString StartUrl;

class MainWindow : public TForm {
public:
    MainWindow();

    TApplicationEvents *applicationEvents = nullptr;
    BrowserHost *browserHost = nullptr;
    Browser *browser = nullptr;
    TTimer *browserRetryTimer = nullptr;

    void onShown(TObject *Sender);
    void onCreated(TObject *Sender);
    void onCloseQuery(TObject *Sender, bool &CanClose);
    void onUnhandledException(TObject *Sender, std::exception_ptr E);
    void onNavigation(TObject *Sender, QWebEnginePage *browser, const TCefFrame &frame,
                               const TCefRequest &request, bool isRedirect, bool &Result);
    void retryBrowserCreation(TObject *Sender);

private:
    void LoadFormDefinition();

    bool signedIn_ = false;
};

extern MainWindow *mainWindow;
