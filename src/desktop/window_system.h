// The few window-system services the program asks for by name, with the meaning it relies on.
// Portable parts are in window_system.cpp; what only X11 has is in window_system_x11.cpp.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace windowsystem {

// True when a display can be opened, so that a window (or a message box) can be shown.
bool DisplayAvailable();

// True while the window system has the top-level window of `window` minimised (iconic).
bool IsIconic(const QWidget *window);

// The window the user is working with, system-wide; compare it with WindowOf().
unsigned long GetForegroundWindow();

// The active window of this application, or 0 while another application has the focus.
unsigned long GetActiveWindow();

// The native identity of a top-level widget, as the two calls above report it.
unsigned long WindowOf(const QWidget *window);

// The pointer position in screen pixels, origin at the top-left corner of the primary screen.
QPoint GetCursorPos();

// The part of the primary screen not covered by panels and docks, in screen pixels.
QRect WorkArea();

// Puts the window at the top of the always-on-top layer, without moving, resizing or activating it.
void RaiseTopmost(QWidget *window);

// Shows the window in its normal state without taking the keyboard focus.
void ShowNoActivate(QWidget *window);

// Keeps the window off the task bar and the pager; call once the native window exists.
void SkipTaskbar(QWidget *window);

} // namespace windowsystem
