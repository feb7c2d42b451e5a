#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

class QTimer;
class QWidget;

// How the program's windows that the window manager leaves alone are stacked
// among the windows of other programs. The parts that take no X server.
namespace Stacking {

// What a child of the root window is, for stacking.
enum class Kind {
    // A window the window manager manages (the frame it put it in), or any
    // top-level window where no window manager runs.
    managed,
    // Left alone by the window manager: override-redirect, and no frame
    // around a managed window (a screen locker, a menu).
    unmanaged,
    // A panel or dock, whose area the overlay leaves free, or a window of the
    // window manager's own: it may lie anywhere.
    aside,
};

// A child of the root window, as seen for stacking.
struct Window {
    std::uint32_t id = 0;
    Kind kind = Kind::managed;
    bool ours = false; // made by this program
    bool mapped = false;
};

// Where kept windows go: right above `sibling`, one above the other; at the
// bottom of the stack when it is 0.
struct Restack {
    std::uint32_t sibling = 0;
    bool operator==(const Restack &) const = default;
};

// Whether the windows `kept` (the program's own, from the lowest up) must be
// restacked, given the root's children from the bottom up. They belong in
// their order above the floor: the topmost mapped managed window of another
// program (a full-screen one too), or an unmanaged one that lies below every
// managed window (a desktop's picture). Above the floor, every mapped window
// another program left unmanaged (a screen locker) and the program's own
// managed windows (its settings window) stay above them. The program's other
// windows, and windows aside, may lie anywhere. Unmapped windows count for nothing.
std::optional<Restack> restackFor(const std::vector<Window> &stack, const std::vector<std::uint32_t> &kept);

// The root's children from the bottom up, followed from the root's structure
// events. Each change answers whether the stacking of mapped windows may
// have changed. A window that is not known (an event missed) makes the stack
// stale: it must be read anew from the server.
class RootStack {
public:
    explicit RootStack(std::function<bool(std::uint32_t)> isOurs) : m_isOurs(std::move(isOurs)) {}

    struct Child {
        std::uint32_t id = 0;
        bool overrideRedirect = false;
        bool mapped = false;
    };
    // The children as the server lists them, from the bottom up.
    void reset(const std::vector<Child> &children);

    bool created(std::uint32_t id, bool overrideRedirect);
    bool destroyed(std::uint32_t id);
    bool reparented(std::uint32_t id, bool toRoot, bool overrideRedirect);
    bool mapped(std::uint32_t id, bool overrideRedirect);
    bool unmapped(std::uint32_t id);
    // Restacked right above `above` (0: at the bottom).
    bool configured(std::uint32_t id, std::uint32_t above, bool overrideRedirect);
    bool circulated(std::uint32_t id, bool toTop);

    bool isStale() const { return m_stale; }
    void markStale() { m_stale = true; }

    // Mapped windows of other programs whose kind is not known yet; classify()
    // tells it, and whose window a frame holds (the program's own, in a frame
    // the window manager made).
    std::vector<std::uint32_t> unclassified() const;
    void classify(std::uint32_t id, Kind kind, bool ours = false);
    // Whether the window is override-redirect, as last heard.
    bool isOverrideRedirect(std::uint32_t id) const;
    bool isMapped(std::uint32_t id) const;

    std::vector<Window> windows() const;

private:
    struct Entry {
        Child child;
        bool ours = false;
        std::optional<Kind> kind; // asked for other programs' mapped windows only
    };
    Entry *find(std::uint32_t id);
    const Entry *find(std::uint32_t id) const;
    Entry take(std::uint32_t id);
    void insertAbove(Entry entry, std::uint32_t above);
    Entry make(std::uint32_t id, bool overrideRedirect) const;

    std::function<bool(std::uint32_t)> m_isOurs;
    std::vector<Entry> m_entries;
    bool m_stale = true;
};

// Spends restacks: `burst` at once, then `perSecond` on average. Two programs
// that each restack themselves above the other never make each other spin.
class RestackBudget {
public:
    RestackBudget(int burst, double perSecond) : m_burst(burst), m_perSecond(perSecond), m_tokens(burst) {}
    // Takes one at `now` (seconds) if there is one.
    bool take(double now);
    // When (seconds) the next one is there.
    double nextAt(double now) const;

private:
    void refill(double now);
    double m_burst;
    double m_perSecond;
    double m_tokens;
    double m_last = 0;
};

} // namespace Stacking

// Keeps a top-level window that the window manager leaves alone (the overlay)
// above every window other programs have the window manager manage, full-screen
// ones included, also when the window manager raises one later; never above a
// window another program left unmanaged (a screen locker), and below the
// program's own windows that are above it. Follows the root window's stacking
// and restacks within a budget, and rests while the windows are unmapped. X11
// only; elsewhere nothing.
class StackingKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit StackingKeeper(QWidget *window);
    ~StackingKeeper() override;

    static StackingKeeper *of(const QWidget *window);

    // Keeps the window of X id `id` right above the window (and above those given before).
    void alsoKeep(std::uint32_t id);

    // Puts the windows where they belong now: one of them was just mapped, or
    // asked to come to the front.
    void place();

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

private:
    void follow(const void *event);
    // While none of its windows is mapped the keeper follows the stack and asks nothing.
    bool isResting() const;
    void scheduleCheck(int delayMs = 0);
    void check();
    bool readStack();
    void readKeptMapping();
    void classifyUnknown();
    void restack(const Stacking::Restack &restack);
    double now() const;
    bool isOurs(std::uint32_t id) const;

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_ownIdBase = 0;
    std::uint32_t m_ownIdMask = 0;
    std::vector<std::uint32_t> m_kept;
    Stacking::RootStack m_stack;
    Stacking::RestackBudget m_budget;
    QElapsedTimer m_clock;
    QTimer *m_checkTimer = nullptr;
};
