// The floating restore tab: a small logo at the right edge of the work area that brings the main window back.
#pragma once

#include "desktop/form.h"
#include "desktop/image.h"
#include "desktop/timer.h"

class TForm2 : public TForm {
public:
    TForm2();

    TImage *Image1 = nullptr;
    TTimer *Timer1 = nullptr;

    void FormCreate(TObject *Sender);
    void FormClick(TObject *Sender);
    void Image1Click(TObject *Sender);
    void Image1MouseEnter(TObject *Sender);
    void Image1MouseMove(TObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1MouseLeave(TObject *Sender);
    void Timer1Timer(TObject *Sender);

private:
    void LoadFormDefinition();
    void PlaceDocked();
    void PlaceSlidOut();
};

extern TForm2 *Form2;
