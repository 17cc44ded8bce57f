// Form definition of the main window: its layout and component settings.
#include "app/main_window.h"

#include <QVBoxLayout>

void TForm1::LoadFormDefinition()
{
    SetCaption(QStringLiteral("Kelvora"));
    SetClientSize(686, 460);
    SetColor(palette().color(QPalette::Button));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    SetWindowState(wsMaximized);
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnCloseQuery = [this](TObject *s, bool &canClose) { FormCloseQuery(s, canClose); };

    CEFWindowParent1 = new TCEFWindowParent(this);
    auto *clientArea = new QVBoxLayout(this);
    clientArea->setContentsMargins(0, 0, 0, 0);
    clientArea->addWidget(CEFWindowParent1);
    CEFWindowParent1->setFocusPolicy(Qt::StrongFocus);

    ApplicationEvents1 = new TApplicationEvents(this);
    ApplicationEvents1->OnException = [this](TObject *s, std::exception_ptr e) { ApplicationEvents1Exception(s, e); };

    Chromium1 = new TChromium(this);
    Chromium1->OnBeforeBrowse = [this](TObject *s, QWebEnginePage *browser, const TCefFrame &frame,
                                       const TCefRequest &request, bool isRedirect, bool &result) {
        Chromium1BeforeBrowse(s, browser, frame, request, isRedirect, result);
    };

    Timer1 = new TTimer(this);
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this](TObject *s) { Timer1Timer(s); };
}
