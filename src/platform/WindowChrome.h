#pragma once

#include <QRectF>
#include <QRegion>
#include <functional>

class QWidget;

// Window behaviour that floating helper windows share.
namespace WindowChrome {

// How a floating panel looks: clear (per-pixel translucent, no shadow) or
// opaque black with the window manager's shadow.
struct FloatingPanelStyle {
    bool clear = true;
    // Moved and raised many times a second (it follows the pointer). On X11
    // the panel then sits in a window of the program's own that hears no
    // events: a move is one request, where a move of Qt's window would come
    // back as events and round trips that wake two threads each time.
    bool followsPointer = false;
};

// A window that floats above the others, lets every click through (until
// setIgnoresMouseEvents() says otherwise), shows on every desktop, is shown
// without activation and never takes focus (KeyboardFocus lends it for a
// while), and has no task-bar or pager entry: the window manager leaves it
// alone. Call before the window is first shown.
void makeFloatingPanel(QWidget *window, FloatingPanelStyle style = {});

// Whether `window` was made with makeFloatingPanel().
bool isFloatingPanel(const QWidget *window);

// Whether the window lets mouse events through to what lies below. Switched on
// the native window, so the window stays mapped.
void setIgnoresMouseEvents(QWidget *window, bool ignores);
bool ignoresMouseEvents(const QWidget *window);

// Runs `change`, which changes where a window takes the pointer (its input
// shape, a window mapped or unmapped), with the pointer held by the program:
// the window under the pointer is found anew at once, not at the next move,
// and other programs hear of the pointer crossing into it only as the hold
// ends (crossing events of mode NotifyUngrab). A window manager whose focus
// follows the mouse hands the keyboard to a window the pointer enters; it
// takes no such crossing for the user's move. X11 only; elsewhere `change` alone.
void changeInputUnderPointer(const std::function<void()> &change);

// Places the window over `frame`, given in global coordinates; sends nothing
// for a panel that follows the pointer and is already there.
void setFrame(QWidget *window, const QRectF &frame);
// The window's frame in global coordinates.
QRectF frame(const QWidget *window);

// Brings the window to the front, restoring it when minimised; with
// `activate` it also takes keyboard focus. A window a StackingKeeper keeps
// goes where the keeper puts it.
void orderFront(QWidget *window, bool activate = false);

// setFrame() and orderFront() without activation; for a panel that follows
// the pointer, in one request.
void placeInFront(QWidget *window, const QRectF &frame);

// The window's X id: that of the window it sits in for a panel that follows
// the pointer. Creates the native window; 0 off X11.
unsigned nativeId(QWidget *window);

// The bounding shape of the window (X SHAPE extension): only the shape shows
// and takes the pointer. Regions are in the window's device pixels. Nothing
// happens off X11 or on a server without the extension.
enum class ShapeChange { set, add, remove };
void changeShape(QWidget *window, ShapeChange change, const QRegion &region);
// The whole window shows again.
void removeShape(QWidget *window);

} // namespace WindowChrome
