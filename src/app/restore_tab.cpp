#include "app/restore_tab.h"

#include "app/main_window.h"
#include "desktop/fault_injection.h"
#include "desktop/screen.h"
#include "desktop/window_system.h"
#include "rules/tab_monitor.h"

TForm2 *Form2 = nullptr;

namespace {

rules::Size workArea()
{
    return {Screen->WorkAreaWidth(), Screen->WorkAreaHeight()};
}

} // namespace

TForm2::TForm2()
{
    LoadFormDefinition();
}

void TForm2::FormCreate(TObject *)
{
    FaultPoint("TForm2.FormCreate");
    SetWindowRgn(CreateRoundRectRgn(0, 0, Width(), Height(), 10, 10));
    PlaceDocked();
}

void TForm2::PlaceDocked()
{
    const rules::Point at = rules::dockedPosition(workArea(), {Width(), Height()});
    SetTop(at.y);
    SetLeft(at.x);
}

void TForm2::PlaceSlidOut()
{
    const rules::Point at = rules::slidOutPosition(workArea(), {Width(), Height()});
    SetTop(at.y);
    SetLeft(at.x);
}

void TForm2::Image1MouseEnter(TObject *)
{
    FaultPoint("TForm2.Image1MouseEnter");
    PlaceSlidOut();
}

void TForm2::Image1MouseMove(TObject *, Qt::KeyboardModifiers, int, int)
{
    FaultPoint("TForm2.Image1MouseMove");
    PlaceSlidOut();
}

void TForm2::Image1MouseLeave(TObject *)
{
    FaultPoint("TForm2.Image1MouseLeave");
    // The tab monitor docks the tab once the pointer has left its neighbourhood.
}

void TForm2::FormClick(TObject *)
{
    FaultPoint("TForm2.FormClick");
    Application->Restore();
    Form1->SetWindowState(wsMaximized);
}

void TForm2::Image1Click(TObject *Sender)
{
    FaultPoint("TForm2.Image1Click");
    FormClick(Sender);
}

void TForm2::Timer1Timer(TObject *)
{
    FaultPoint("TForm2.Timer1Timer");
    const QPoint pointer = winsys::GetCursorPos();
    const unsigned long mainWindow = winsys::WindowOf(Form1);
    const rules::TickDecision decision = rules::decideTick({
        {pointer.x(), pointer.y()},
        winsys::IsIconic(Form1),
        winsys::GetForegroundWindow() == mainWindow,
        winsys::GetActiveWindow() == mainWindow,
        {Left(), Top(), Width(), Height()},
    });
    if (decision.showTab) {
        winsys::RaiseTopmost(this);
        winsys::ShowNoActivate(this);
    } else {
        hide();
    }
    if (decision.dock)
        PlaceDocked();
}
