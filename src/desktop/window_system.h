// The window system as the program needs it, in its own terms (ICCCM, EWMH) and by native window
// id. Portable parts are in window_system.cpp; what only X11 has is in window_system_x11.cpp.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWindow>

class QWidget;

namespace WindowSystem {

// True when a display can be opened, so that a window (or a message box) can be shown.
bool displayAvailable();

// The native window of the top-level window holding `widget`.
WId windowOf(const QWidget *widget);

// True while the window manager keeps `window` iconified (ICCCM WM_STATE IconicState).
bool isIconic(WId window);

// The window the user is working with, system-wide (_NET_ACTIVE_WINDOW); 0 when none is.
WId activeWindow();

// This application's active window; 0 while another application has the focus.
WId activeWindowOfApplication();

// The pointer position in screen pixels, origin at the top-left corner of the primary screen.
QPoint pointerPosition();

// The part of the primary screen not covered by panels and docks (_NET_WORKAREA), in screen pixels.
QRect workArea();

// Puts the window at the top of the always-on-top layer (_NET_WM_STATE_ABOVE) without moving,
// resizing or activating it.
void raiseAbove(QWidget *window);

// Shows the window in its normal state without taking the keyboard focus.
void showWithoutActivating(QWidget *window);

// Keeps the window off the task bar and the pager (_NET_WM_STATE_SKIP_TASKBAR, _SKIP_PAGER).
// Call once the native window exists.
void skipTaskbarAndPager(QWidget *window);

}  // namespace WindowSystem
