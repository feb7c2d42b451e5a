#pragma once

#include <QRectF>

class QWidget;

// Window behaviour that floating helper windows share.
namespace WindowChrome {

// Frameless, always on top, a tool window (no task-bar entry), with a clear
// (per-pixel translucent) background. Call before the window is shown.
void makeFloatingClearWindow(QWidget *window);

// Shows the window on every virtual desktop (EWMH, X11 only; elsewhere nothing).
void showOnAllDesktops(QWidget *window);

// Whether the window lets mouse events through to what lies below. Switched on
// the native window, so the window stays mapped.
void setIgnoresMouseEvents(QWidget *window, bool ignores);
bool ignoresMouseEvents(const QWidget *window);

// Places the window over `frame`, given in global coordinates.
void setFrame(QWidget *window, const QRectF &frame);
// The window's frame in global coordinates.
QRectF frame(const QWidget *window);

// Brings the window to the front, restoring it when minimised; with
// `activate` it also takes keyboard focus.
void orderFront(QWidget *window, bool activate = false);

} // namespace WindowChrome
