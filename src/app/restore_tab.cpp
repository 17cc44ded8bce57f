#include "app/restore_tab.h"

#include "app/main_window.h"
#include "desktop/fault_injection.h"
#include "desktop/screen.h"
#include "desktop/window_system.h"
#include "rules/tab_monitor.h"

RestoreTab *restoreTab = nullptr;

namespace {

rules::Size workArea()
{
    return {Screen->WorkAreaWidth(), Screen->WorkAreaHeight()};
}

} // namespace

RestoreTab::RestoreTab()
{
    LoadFormDefinition();
}

void RestoreTab::onCreated(TObject *)
{
    FaultPoint("RestoreTab.onCreated");
    SetWindowRgn(CreateRoundRectRgn(0, 0, Width(), Height(), 10, 10));
    PlaceDocked();
}

void RestoreTab::PlaceDocked()
{
    const rules::Point at = rules::dockedPosition(workArea(), {Width(), Height()});
    SetTop(at.y);
    SetLeft(at.x);
}

void RestoreTab::PlaceSlidOut()
{
    const rules::Point at = rules::slidOutPosition(workArea(), {Width(), Height()});
    SetTop(at.y);
    SetLeft(at.x);
}

void RestoreTab::onPointerEnter(TObject *)
{
    FaultPoint("RestoreTab.onPointerEnter");
    PlaceSlidOut();
}

void RestoreTab::onPointerMove(TObject *, Qt::KeyboardModifiers, int, int)
{
    FaultPoint("RestoreTab.onPointerMove");
    PlaceSlidOut();
}

void RestoreTab::onPointerLeave(TObject *)
{
    FaultPoint("RestoreTab.onPointerLeave");
    // The tab monitor docks the tab once the pointer has left its neighbourhood.
}

void RestoreTab::onClick(TObject *)
{
    FaultPoint("RestoreTab.onClick");
    Application->Restore();
    mainWindow->SetWindowState(wsMaximized);
}

void RestoreTab::onLogoClick(TObject *Sender)
{
    FaultPoint("RestoreTab.onLogoClick");
    onClick(Sender);
}

void RestoreTab::onMonitorTick(TObject *)
{
    FaultPoint("RestoreTab.onMonitorTick");
    const QPoint pointer = windowsystem::GetCursorPos();
    const unsigned long mainId = windowsystem::WindowOf(mainWindow);
    const rules::TickDecision decision = rules::decideTick({
        {pointer.x(), pointer.y()},
        windowsystem::IsIconic(mainWindow),
        windowsystem::GetForegroundWindow() == mainId,
        windowsystem::GetActiveWindow() == mainId,
        {Left(), Top(), Width(), Height()},
    });
    if (decision.showTab) {
        windowsystem::RaiseTopmost(this);
        windowsystem::ShowNoActivate(this);
    } else {
        hide();
    }
    if (decision.dock)
        PlaceDocked();
}
