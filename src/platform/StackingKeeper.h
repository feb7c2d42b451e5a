#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QRegion>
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
    // Its place on the root, border included, in the X server's pixels; empty while not known.
    QRect area;
};

// Where kept windows go: right above `sibling`, one above the other; at the
// bottom of the stack when it is 0.
struct Restack {
    std::uint32_t sibling = 0;
    bool operator==(const Restack &) const = default;
};

// What calls for a look at the kept windows.
enum class Cause {
    // Other programs' windows changed. Only a kept window that lies below the
    // floor or below another kept window it belongs above is put right:
    // another program's unmanaged window between the floor and the kept
    // windows (one that keeps itself on top as this program does) is left
    // where it is, so that two such programs settle.
    theirs,
    // A kept window was mapped or brought to the front, over everything: it
    // goes below every unmanaged window of another program above the floor
    // too (a screen locker that came first).
    ours,
};

// Whether the windows `kept` (the program's own, from the lowest up) must be
// restacked, given the root's children from the bottom up. They belong in
// their order above the floor: the topmost mapped managed window of another
// program (a full-screen one too), or an unmanaged one that lies below every
// managed window (a desktop's picture). Above the floor, other programs'
// unmanaged windows (a screen locker) stay above them as `cause` says. The
// program's other windows, its managed ones too (they are cut out of the
// kept windows, see ownAreaAboveFloor), and windows aside may lie anywhere.
// Unmapped windows count for nothing.
std::optional<Restack> restackFor(const std::vector<Window> &stack, const std::vector<std::uint32_t> &kept,
                                  Cause cause);

// The area that the program's own mapped managed windows (its settings
// window, in its frame) cover where they lie above the floor, in root
// coordinates: what the kept windows leave free, so that those windows show
// and take the pointer there however the window manager stacks them and
// however a compositor paints them. One that the user sent below another
// program's window leaves nothing free. Kept windows are never part of it.
QRegion ownAreaAboveFloor(const std::vector<Window> &stack, const std::vector<std::uint32_t> &kept);

// One request of a restack: `window` goes right above `sibling`, at the
// bottom when it is 0.
struct Placement {
    std::uint32_t window = 0;
    std::uint32_t sibling = 0;
    bool operator==(const Placement &) const = default;
};
// The requests that make `restack`: each kept window right above the one before.
std::vector<Placement> placementsFor(const Restack &restack, const std::vector<std::uint32_t> &kept);

// The root's children from the bottom up, followed from the root's structure
// events. Each change answers whether the stacking of mapped windows may
// have changed. A window that is not known (an event missed) makes the stack
// stale: it must be read anew from the server.
class RootStack {
public:
    // `isOurs` tells the program's own windows, and the frames a window
    // manager put them in; asked anew at each look.
    explicit RootStack(std::function<bool(std::uint32_t)> isOurs) : m_isOurs(std::move(isOurs)) {}

    struct Child {
        std::uint32_t id = 0;
        bool overrideRedirect = false;
        bool mapped = false;
        QRect area; // as Window::area
    };
    // The children as the server lists them, from the bottom up.
    void reset(const std::vector<Child> &children);

    bool created(std::uint32_t id, bool overrideRedirect, const QRect &area = {});
    bool destroyed(std::uint32_t id);
    bool reparented(std::uint32_t id, bool toRoot, bool overrideRedirect);
    bool mapped(std::uint32_t id, bool overrideRedirect);
    bool unmapped(std::uint32_t id);
    // Restacked right above `above` (0: at the bottom), now covering `area`
    // (where it was when empty).
    bool configured(std::uint32_t id, std::uint32_t above, bool overrideRedirect, const QRect &area = {});
    bool circulated(std::uint32_t id, bool toTop);

    bool isStale() const { return m_stale; }
    void markStale() { m_stale = true; }

    // Mapped windows of other programs whose kind is not known yet; classify() tells it.
    std::vector<std::uint32_t> unclassified() const;
    void classify(std::uint32_t id, Kind kind);
    // Whether the window is override-redirect, as last heard.
    bool isOverrideRedirect(std::uint32_t id) const;
    bool isMapped(std::uint32_t id) const;
    // Where the window lies; empty if not known.
    QRect areaOf(std::uint32_t id) const;

    std::vector<Window> windows() const;

private:
    struct Entry {
        Child child;
        std::optional<Kind> kind; // asked for other programs' mapped windows only
    };
    Entry *find(std::uint32_t id);
    const Entry *find(std::uint32_t id) const;
    Entry take(std::uint32_t id);
    void insertAbove(Entry entry, std::uint32_t above);
    static Entry make(std::uint32_t id, bool overrideRedirect);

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

// What a look at the kept windows does: restack now, look again at `retryAt`
// (seconds) once the budget has a restack again, or nothing.
struct Step {
    std::optional<Restack> restack;
    std::optional<double> retryAt;
};
Step nextStep(const std::vector<Window> &stack, const std::vector<std::uint32_t> &kept, Cause cause,
              RestackBudget &budget, double now);

} // namespace Stacking

// Keeps a top-level window that the window manager leaves alone (the overlay)
// above every window other programs have the window manager manage, full-screen
// ones included, also when the window manager raises one later; never above a
// window another program left unmanaged (a screen locker) that was there
// first. Where the program's own managed windows lie (in whatever frames the
// window manager puts them) it says, for the window to leave that area free:
// some window managers lift every unmanaged window above every managed one,
// and some compositors paint it over them. Follows the root window's
// stacking, restacks within a budget, and rests while the windows are
// unmapped. X11 only; elsewhere nothing.
class StackingKeeper : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit StackingKeeper(QWidget *window);
    ~StackingKeeper() override;

    static StackingKeeper *of(const QWidget *window);

    // Keeps the window of X id `id` right above the window (and above those given before).
    void alsoKeep(std::uint32_t id);

    // Puts the windows where they belong now: one of them was just mapped, or
    // asked to come to the front.
    void place();

    // The area of the program's own managed windows above the floor, in root
    // coordinates and the X server's pixels (Stacking::ownAreaAboveFloor).
    QRegion ownArea() const { return m_ownArea; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *result) override;

signals:
    void ownAreaChanged(const QRegion &area);

private:
    void follow(const void *event);
    bool followOwnFraming(const void *event);
    // While none of its windows is mapped the keeper follows the stack and asks nothing.
    bool isResting() const;
    void scheduleCheck(Stacking::Cause cause, int delayMs = 0);
    void check();
    bool readStack();
    void readKeptMapping();
    void findOwnFrames();
    void classifyUnknown();
    xcb_window_t windowManagerCheck();
    void restack(const Stacking::Restack &restack);
    double now() const;
    bool isOwnId(std::uint32_t id) const;
    bool isOurs(std::uint32_t id) const;
    // One of the program's windows that the window manager manages, or the frame of one.
    bool isOwnManaged(std::uint32_t id, bool overrideRedirect) const;
    void updateOwnArea(const std::vector<Stacking::Window> &windows);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_ownIdBase = 0;
    std::uint32_t m_ownIdMask = 0;
    struct Atoms {
        xcb_atom_t wmState = XCB_ATOM_NONE;
        xcb_atom_t windowType = XCB_ATOM_NONE;
        xcb_atom_t dock = XCB_ATOM_NONE;
        xcb_atom_t wmCheck = XCB_ATOM_NONE;
    } m_atoms;
    // The window manager's own window, once read; read anew when it changes.
    std::optional<xcb_window_t> m_wmCheck;
    std::vector<std::uint32_t> m_kept;
    // The program's managed windows that a window manager put in a frame, and
    // the root's children that hold them (found anew when one is reframed).
    std::vector<std::uint32_t> m_framed;
    std::vector<std::uint32_t> m_ownFrames;
    bool m_ownFramesStale = false;
    Stacking::RootStack m_stack;
    Stacking::RestackBudget m_budget;
    Stacking::Cause m_cause = Stacking::Cause::theirs;
    QElapsedTimer m_clock;
    QTimer *m_checkTimer = nullptr;
    QRegion m_ownArea;
};
