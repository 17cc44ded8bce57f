// Form definition of the restore tab: its layout and component settings.
#include "app/restore_tab.h"

#include "desktop/window_system.h"

void TForm2::LoadFormDefinition()
{
    SetCaption(QStringLiteral("Form2"));
    SetClientSize(64, 64);
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    // Showing the tab never takes the keyboard from the application the user is typing in.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    SetAlphaBlend(220);
    SetTransparentColor(Qt::black);
    SetColor(palette().color(QPalette::Button));
    setCursor(Qt::PointingHandCursor);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnClick = [this](TObject *s) { FormClick(s); };

    Image1 = new TImage(this);
    Image1->SetAlignClient();
    Image1->SetStretch(true);
    Image1->SetTransparent(true);
    Image1->SetPicture(QPixmap(QStringLiteral(":/logo.png")));
    Image1->OnClick = [this](TObject *s) { Image1Click(s); };
    Image1->OnMouseEnter = [this](TObject *s) { Image1MouseEnter(s); };
    Image1->OnMouseMove = [this](TObject *s, Qt::KeyboardModifiers shift, int x, int y) { Image1MouseMove(s, shift, x, y); };
    Image1->OnMouseLeave = [this](TObject *s) { Image1MouseLeave(s); };

    Timer1 = new TTimer(this);
    Timer1->SetInterval(500);
    Timer1->OnTimer = [this](TObject *s) { Timer1Timer(s); };

    // No task bar or pager entry; the tab is not transient for the main window, since the window
    // manager would then iconify it with that window and keep it unmapped while it stays minimised.
    winId();
    winsys::SkipTaskbar(this);
}
