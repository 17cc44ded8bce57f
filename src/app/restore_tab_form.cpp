// Form definition of the restore tab: its layout and component settings.
#include "app/restore_tab.h"

#include "desktop/window_system.h"

void RestoreTab::LoadFormDefinition()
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
    OnCreate = [this](TObject *s) { onCreated(s); };
    OnClick = [this](TObject *s) { onClick(s); };

    logo = new LogoWidget(this);
    logo->SetAlignClient();
    logo->SetStretch(true);
    logo->SetTransparent(true);
    logo->SetPicture(QPixmap(QStringLiteral(":/logo.png")));
    logo->OnClick = [this](TObject *s) { onLogoClick(s); };
    logo->OnMouseEnter = [this](TObject *s) { onPointerEnter(s); };
    logo->OnMouseMove = [this](TObject *s, Qt::KeyboardModifiers shift, int x, int y) { onPointerMove(s, shift, x, y); };
    logo->OnMouseLeave = [this](TObject *s) { onPointerLeave(s); };

    monitorTimer = new TTimer(this);
    monitorTimer->SetInterval(500);
    monitorTimer->OnTimer = [this](TObject *s) { onMonitorTick(s); };

    // No task bar or pager entry; the tab is not transient for the main window, since the window
    // manager would then iconify it with that window and keep it unmapped while it stays minimised.
    winId();
    windowsystem::SkipTaskbar(this);
}
