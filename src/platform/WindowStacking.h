#pragma once

class QWidget;

// How the window manager stacks the program's windows among themselves.
namespace WindowStacking {

// Keeps `window` stacked above `owner`: the window manager raises it along
// with the owner whenever the owner comes up, by a click or a request (ICCCM
// WM_TRANSIENT_FOR). Call after `window` is shown: Qt clears the bond of a
// plain window each time it shows one. X11 only; elsewhere nothing.
void keepAbove(QWidget *window, QWidget *owner);

} // namespace WindowStacking
