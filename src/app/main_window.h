// The main window: the whole client area is the browser, opened on the service's QR login page.
#pragma once

#include "desktop/application.h"
#include "web/browser.h"
#include "desktop/form.h"
#include "desktop/timer.h"

#include <QString>

extern const QString StartUrl;

class TForm1 : public TForm {
public:
    TForm1();

    TApplicationEvents *ApplicationEvents1 = nullptr;
    TCEFWindowParent *CEFWindowParent1 = nullptr;
    TChromium *Chromium1 = nullptr;
    TTimer *Timer1 = nullptr;

    void FormShow(TObject *Sender);
    void FormCreate(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    void ApplicationEvents1Exception(TObject *Sender, std::exception_ptr E);
    void Chromium1BeforeBrowse(TObject *Sender, QWebEnginePage *browser, const TCefFrame &frame,
                               const TCefRequest &request, bool isRedirect, bool &Result);
    void Timer1Timer(TObject *Sender);

private:
    void LoadFormDefinition();

    bool islogin = false;
};

extern TForm1 *Form1;
