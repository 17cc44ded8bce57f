// The restore tab: a small round-cornered logo, half beyond the right edge of the work area, that
// slides into view under the pointer and brings the main window back when clicked. Its monitor
// shows it while the main window is minimised or not in front, and hides it otherwise.
#pragma once

#include "desktop/program_window.h"
#include "rules/tab_geometry.h"

#include <QRegion>
#include <QTimer>

#include <optional>

class LogoWidget;
class MainWindow;

class RestoreTab : public ProgramWindow {
    Q_OBJECT
public:
    explicit RestoreTab(MainWindow &mainWindow);

protected:
    void onShown() override;

private slots:
    void onPointerEnter();
    void onPointerMove();
    void onPointerLeave();
    void onClick();
    void onMonitorTick();

private:
    void roundAndDock();
    void placeDocked();
    void placeSlidOut();
    void placeAt(rules::Point position);
    std::optional<rules::Point> pointerUnlessDocked(const rules::Rect &tab) const;
    void updateShape();

    MainWindow &mainWindow_;
    LogoWidget *logo_;
    QTimer monitorTimer_;
    QRegion roundedCorners_;
};
