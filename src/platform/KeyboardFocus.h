#pragma once

class QWidget;

// Lends the keyboard to one of the program's windows for a while. Those
// windows otherwise refuse it (WindowChrome::makeFloatingClearWindow), so that
// keys keep reaching the program the user works in: a presenter's slides hear
// Page Down while the drawing lies over them. A window that needs typing
// borrows the keyboard and gives it back when the typing ends.
namespace KeyboardFocus {

// Lets `window` take the keyboard and asks for it, after noting which window
// holds it now, of whatever program (unless that is `window` itself, as when
// it asks again after one of its menus closed).
void borrow(QWidget *window);

// `window` refuses the keyboard again. While it still holds it, the keyboard
// goes back to the window noted by borrow(), when that is still there; when
// the user has moved it on (a click on another window), it stays there.
void giveBack(QWidget *window);

// Whether `window` takes the keyboard when asked: between borrow() and giveBack().
bool isLentTo(const QWidget *window);

} // namespace KeyboardFocus
