#pragma once

#include <QPointer>

class QWidget;

// Lends the keyboard to one of the program's windows for a while. Those
// windows otherwise refuse it (WindowChrome::makeFloatingPanel), so that
// keys keep reaching the program the user works in: a presenter's slides hear
// Page Down while the drawing lies over them. A window that needs typing
// borrows the keyboard and gives it back when the typing ends.
namespace KeyboardFocus {

// While a loan lives, its window takes the keyboard when it asks for it.
// When the window's last loan ends, the window refuses the keyboard again and,
// while it still holds it, the keyboard goes back to the window that held it
// as the loan first asked (of whatever program), with the revert mode it had.
// Where that window is no longer viewable, it goes where X would have sent it
// from there; where no other window held it, to the window under the pointer.
// When the user has moved the keyboard on meanwhile (a click on another
// window), it stays where the user put it.
class Loan {
public:
    explicit Loan(QWidget *window);
    ~Loan();
    Loan(const Loan &) = delete;
    Loan &operator=(const Loan &) = delete;

    // Asks for the keyboard: at first, and again when it must come back (after
    // one of the program's menus, which hold the keyboard while open, closed).
    void request();

private:
    QPointer<QWidget> m_window;
};

// Whether `window` takes the keyboard when it asks: while a loan of it lives.
bool isLentTo(const QWidget *window);

} // namespace KeyboardFocus
