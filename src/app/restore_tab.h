// The floating restore tab: a small logo at the right edge of the work area that brings the main window back.
#pragma once

#include "desktop/form.h"
#include "desktop/image.h"
#include "desktop/timer.h"

class RestoreTab : public TForm {
public:
    RestoreTab();

    LogoWidget *logo = nullptr;
    TTimer *monitorTimer = nullptr;

    void onCreated(TObject *Sender);
    void onClick(TObject *Sender);
    void onLogoClick(TObject *Sender);
    void onPointerEnter(TObject *Sender);
    void onPointerMove(TObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void onPointerLeave(TObject *Sender);
    void onMonitorTick(TObject *Sender);

private:
    void LoadFormDefinition();
    void PlaceDocked();
    void PlaceSlidOut();
};

extern RestoreTab *restoreTab;
