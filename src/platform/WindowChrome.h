#pragma once

#include <QRectF>
#include <QRegion>

class QWidget;

// Window behaviour that floating helper windows share.
namespace WindowChrome {

// Frameless, always on top, a tool window with a clear (per-pixel
// translucent) background, kept out of task bars. It is shown without
// activation and refuses the keyboard (KeyboardFocus lends it for a while).
// Call before the window is shown.
void makeFloatingClearWindow(QWidget *window);

// Keeps a window that the window manager manages out of task bars, pagers
// and window switchers (EWMH skip-taskbar and skip-pager states), each time
// it is shown. Call before the window is shown. X11 only; elsewhere nothing.
void keepOutOfTaskbars(QWidget *window);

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

// A window that floats above the others, lets every click through, shows on
// every desktop, is shown without activation and never takes focus, and has
// no task-bar or pager entry. Call before the window is first shown.
void makeFloatingPanel(QWidget *window, FloatingPanelStyle style = {});

// Whether `window` was made with makeFloatingPanel().
bool isFloatingPanel(const QWidget *window);

// Shows the window on every virtual desktop (EWMH, X11 only; elsewhere nothing).
void showOnAllDesktops(QWidget *window);

// Whether the window lets mouse events through to what lies below. Switched on
// the native window, so the window stays mapped.
void setIgnoresMouseEvents(QWidget *window, bool ignores);
bool ignoresMouseEvents(const QWidget *window);

// Places the window over `frame`, given in global coordinates; sends nothing
// for a panel that follows the pointer and is already there.
void setFrame(QWidget *window, const QRectF &frame);
// The window's frame in global coordinates.
QRectF frame(const QWidget *window);

// Brings the window to the front, restoring it when minimised; with
// `activate` it also takes keyboard focus.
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
// The window manager's frame around a top-level window, and where the window
// sits in it (device pixels); id 0 when the window has no frame or off X11.
struct Frame {
    unsigned id = 0;
    QPoint offset;
};
Frame frameOf(QWidget *window);
// Changes the shape of a window's frame as changeShape does the window's, the
// region in the window's device pixels. The window manager gives the frame the
// window's shape only once it hears of a change; until then, where the window
// has just shrunk, the frame's own background (black) would show.
void changeFrameShape(const Frame &frame, ShapeChange change, const QRegion &region);
// The whole frame shows again.
void removeFrameShape(const Frame &frame);

} // namespace WindowChrome
