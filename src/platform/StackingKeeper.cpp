#include "platform/StackingKeeper.h"

#include "platform/X11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Stacking {

namespace {

// Where the floor lies in `stack`: the topmost managed window of another
// program, or one on the desktop (its picture); -1 for none. Windows that
// `skips` are left out, as if unmapped.
template <typename Skips> int floorOf(const std::vector<Window> &stack, Skips skips) {
    const auto counts = [&](int i) { return stack[size_t(i)].mapped && !skips(i); };
    const int count = int(stack.size());
    // An unmanaged window of another program below every managed one lies on
    // the desktop (its picture), not over it as a locker does.
    int lowestManaged = count;
    for (int i = count - 1; i >= 0; --i)
        if (counts(i) && stack[size_t(i)].kind != Kind::unmanaged)
            lowestManaged = i;
    if (lowestManaged == count)
        lowestManaged = -1; // no managed window at all: no telling, none lies on the desktop
    int floor = -1;
    for (int i = 0; i < count; ++i) {
        const Window &w = stack[size_t(i)];
        if (counts(i) && !w.ours &&
            (w.kind == Kind::managed || (w.kind == Kind::unmanaged && i < lowestManaged)))
            floor = i;
    }
    return floor;
}

} // namespace

std::optional<Restack> restackFor(const std::vector<Window> &stack, const std::vector<std::uint32_t> &kept,
                                  Cause cause) {
    std::vector<int> places;
    for (const std::uint32_t id : kept) {
        const auto at =
            std::find_if(stack.begin(), stack.end(), [id](const Window &w) { return w.id == id; });
        if (at != stack.end() && at->mapped)
            places.push_back(int(at - stack.begin()));
    }
    if (places.empty())
        return std::nullopt;
    const auto isKept = [&](int i) { return std::find(places.begin(), places.end(), i) != places.end(); };
    const int floor = floorOf(stack, isKept);
    // Above the floor, another program's unmanaged windows stay above the kept
    // windows when a kept window came over them.
    const auto staysAbove = [&](int i) {
        const Window &w = stack[size_t(i)];
        return w.mapped && !isKept(i) && !w.ours && w.kind == Kind::unmanaged && cause == Cause::ours;
    };
    bool inPlace = std::is_sorted(places.begin(), places.end()) && places.front() > floor;
    for (int i = floor + 1; inPlace && i < places.back(); ++i)
        inPlace = !staysAbove(i);
    if (inPlace)
        return std::nullopt;
    return Restack{floor < 0 ? 0 : stack[size_t(floor)].id};
}

QRegion ownAreaAboveFloor(const std::vector<Window> &stack, const std::vector<std::uint32_t> &kept) {
    const auto isKept = [&](int i) {
        return std::find(kept.begin(), kept.end(), stack[size_t(i)].id) != kept.end();
    };
    QRegion area;
    for (int i = floorOf(stack, isKept) + 1; i < int(stack.size()); ++i) {
        const Window &w = stack[size_t(i)];
        if (w.mapped && w.ours && w.kind == Kind::managed && !isKept(i))
            area += w.area;
    }
    return area;
}

std::vector<Placement> placementsFor(const Restack &restack, const std::vector<std::uint32_t> &kept) {
    std::vector<Placement> placements;
    std::uint32_t sibling = restack.sibling;
    for (const std::uint32_t id : kept) {
        placements.push_back({id, sibling});
        sibling = id;
    }
    return placements;
}

Step nextStep(const std::vector<Window> &stack, const std::vector<std::uint32_t> &kept, Cause cause,
              RestackBudget &budget, double now) {
    const auto restack = restackFor(stack, kept, cause);
    if (!restack)
        return {};
    if (!budget.take(now))
        return {std::nullopt, budget.nextAt(now)};
    return {restack, std::nullopt};
}

void RootStack::reset(const std::vector<Child> &children) {
    std::vector<Entry> entries;
    entries.reserve(children.size());
    for (const Child &child : children) {
        Entry entry = make(child.id, child.overrideRedirect);
        entry.child.mapped = child.mapped;
        entry.child.area = child.area;
        // What is known of a window that stays is kept.
        if (const Entry *known = find(child.id);
            known && known->child.overrideRedirect == child.overrideRedirect)
            entry.kind = known->kind;
        entries.push_back(entry);
    }
    m_entries = std::move(entries);
    m_stale = false;
}

RootStack::Entry RootStack::make(std::uint32_t id, bool overrideRedirect) {
    Entry entry;
    entry.child = {id, overrideRedirect, false, {}};
    return entry;
}

const RootStack::Entry *RootStack::find(std::uint32_t id) const {
    const auto at =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.child.id == id; });
    return at == m_entries.end() ? nullptr : &*at;
}

RootStack::Entry *RootStack::find(std::uint32_t id) {
    return const_cast<Entry *>(std::as_const(*this).find(id));
}

bool RootStack::isOverrideRedirect(std::uint32_t id) const {
    const Entry *entry = find(id);
    return entry && entry->child.overrideRedirect;
}

bool RootStack::isMapped(std::uint32_t id) const {
    const Entry *entry = find(id);
    return entry && entry->child.mapped;
}

QRect RootStack::areaOf(std::uint32_t id) const {
    const Entry *entry = find(id);
    return entry ? entry->child.area : QRect();
}

RootStack::Entry RootStack::take(std::uint32_t id) {
    const auto at =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.child.id == id; });
    Entry entry = *at;
    m_entries.erase(at);
    return entry;
}

void RootStack::insertAbove(Entry entry, std::uint32_t above) {
    if (above == 0) {
        m_entries.insert(m_entries.begin(), entry);
        return;
    }
    const auto at = std::find_if(m_entries.begin(), m_entries.end(),
                                 [above](const Entry &e) { return e.child.id == above; });
    if (at == m_entries.end()) {
        m_stale = true;
        m_entries.push_back(entry);
        return;
    }
    m_entries.insert(at + 1, entry);
}

bool RootStack::created(std::uint32_t id, bool overrideRedirect, const QRect &area) {
    // A new window is unmapped, on top of its siblings.
    if (!find(id)) {
        m_entries.push_back(make(id, overrideRedirect));
        m_entries.back().child.area = area;
    }
    return false;
}

bool RootStack::destroyed(std::uint32_t id) {
    const Entry *entry = find(id);
    if (!entry)
        return false;
    return take(id).child.mapped;
}

bool RootStack::reparented(std::uint32_t id, bool toRoot, bool overrideRedirect) {
    const bool wasMapped = destroyed(id);
    // One given to the root comes on top, unmapped; it maps (a notice follows) if it was.
    if (toRoot)
        m_entries.push_back(make(id, overrideRedirect));
    return wasMapped;
}

bool RootStack::mapped(std::uint32_t id, bool overrideRedirect) {
    Entry *entry = find(id);
    if (!entry) {
        m_stale = true;
        return true;
    }
    entry->child.mapped = true;
    // A window manager maps its frame once the window is in it: asked anew.
    entry->child.overrideRedirect = overrideRedirect;
    entry->kind.reset();
    return true;
}

bool RootStack::unmapped(std::uint32_t id) {
    Entry *entry = find(id);
    if (!entry) {
        m_stale = true;
        return true;
    }
    return std::exchange(entry->child.mapped, false);
}

bool RootStack::configured(std::uint32_t id, std::uint32_t above, bool overrideRedirect, const QRect &area) {
    const auto at =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.child.id == id; });
    if (at == m_entries.end()) {
        m_stale = true;
        return true;
    }
    if (!area.isEmpty())
        at->child.area = area;
    const std::uint32_t below = at == m_entries.begin() ? 0 : (at - 1)->child.id;
    if (below == above && at->child.overrideRedirect == overrideRedirect)
        return false; // moved or resized only
    Entry entry = take(id);
    if (entry.child.overrideRedirect != overrideRedirect)
        entry.kind.reset();
    entry.child.overrideRedirect = overrideRedirect;
    const bool mapped = entry.child.mapped;
    insertAbove(entry, above);
    return mapped;
}

bool RootStack::circulated(std::uint32_t id, bool toTop) {
    if (!find(id)) {
        m_stale = true;
        return true;
    }
    Entry entry = take(id);
    const bool mapped = entry.child.mapped;
    if (toTop)
        m_entries.push_back(entry);
    else
        m_entries.insert(m_entries.begin(), entry);
    return mapped;
}

std::vector<std::uint32_t> RootStack::unclassified() const {
    std::vector<std::uint32_t> ids;
    for (const Entry &e : m_entries)
        if (e.child.mapped && !e.kind && !m_isOurs(e.child.id))
            ids.push_back(e.child.id);
    return ids;
}

void RootStack::classify(std::uint32_t id, Kind kind) {
    if (Entry *entry = find(id))
        entry->kind = kind;
}

std::vector<Window> RootStack::windows() const {
    std::vector<Window> windows;
    windows.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        windows.push_back({e.child.id,
                           e.kind.value_or(e.child.overrideRedirect ? Kind::unmanaged : Kind::managed),
                           m_isOurs(e.child.id), e.child.mapped, e.child.area});
    return windows;
}

void RestackBudget::refill(double now) {
    m_tokens = std::min(m_burst, m_tokens + (now - m_last) * m_perSecond);
    m_last = now;
}

// Rounding must never leave a restack short of a whole one for ever.
constexpr double kWhole = 1 - 1e-9;

bool RestackBudget::take(double now) {
    refill(now);
    if (m_tokens < kWhole)
        return false;
    m_tokens -= 1;
    return true;
}

double RestackBudget::nextAt(double now) const {
    const double tokens = std::min(m_burst, m_tokens + (now - m_last) * m_perSecond);
    return tokens >= kWhole ? now : now + (1 - tokens) / m_perSecond;
}

} // namespace Stacking

namespace {

constexpr const char *kKeeperProperty = "quorrivelStackingKeeper";

// A burst covers a window manager restarting (each window framed anew) or a
// quick round of window switching; a rival that raises itself over the
// window each time it is raised gets two answers a second.
constexpr int kRestackBurst = 8;
constexpr double kRestacksPerSecond = 2;

// How deep a window manager nests the window it manages in its frame, as
// looked for from the frame; and how far up a frame of the program's own window is.
constexpr int kFrameDepth = 3;
constexpr int kMaxAncestors = 16;

using X11::Reply;

template <typename T> Reply<T> answer(T *reply, xcb_generic_error_t *error) {
    std::free(error); // a window that went meanwhile: no answer, no harm
    return Reply<T>(reply);
}

// The window in `window` (or `window` itself), a few levels down, that has
// WM_STATE: the window a window manager manages in that frame; none if none.
xcb_window_t managedWindowIn(xcb_connection_t *c, xcb_window_t window, xcb_atom_t wmState) {
    std::vector<xcb_window_t> level{window};
    for (int depth = 0; depth <= kFrameDepth && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const xcb_window_t w : level) {
            states.push_back(xcb_get_property(c, 0, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
            trees.push_back(xcb_query_tree(c, w));
        }
        xcb_window_t found = XCB_NONE;
        for (size_t i = 0; i < level.size(); ++i) {
            xcb_generic_error_t *error = nullptr;
            const auto reply = answer(xcb_get_property_reply(c, states[i], &error), error);
            if (reply && reply->type != XCB_ATOM_NONE && found == XCB_NONE)
                found = level[i];
        }
        std::vector<xcb_window_t> next;
        for (const auto cookie : trees) {
            xcb_generic_error_t *error = nullptr;
            const auto tree = answer(xcb_query_tree_reply(c, cookie, &error), error);
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        if (found != XCB_NONE)
            return found;
        level = std::move(next);
    }
    return XCB_NONE;
}

// The child of `root` that holds `window` (or is it), XCB_NONE once it is gone.
xcb_window_t rootChildHolding(xcb_connection_t *c, xcb_window_t root, xcb_window_t window) {
    for (int level = 0; level < kMaxAncestors; ++level) {
        xcb_generic_error_t *error = nullptr;
        const auto tree = answer(xcb_query_tree_reply(c, xcb_query_tree(c, window), &error), error);
        if (!tree || tree->parent == XCB_NONE)
            return XCB_NONE;
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

// The area a window covers on its parent, its border included.
QRect areaOf(int x, int y, int width, int height, int border) {
    return QRect(x, y, width + 2 * border, height + 2 * border);
}

// The atoms of a property of `window` that holds atoms.
std::vector<xcb_atom_t> atomsOf(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property) {
    xcb_generic_error_t *error = nullptr;
    const auto reply = answer(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 32), &error),
        error);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return {};
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / 4};
}

} // namespace

StackingKeeper::StackingKeeper(QWidget *window)
    : QObject(window), m_stack([this](std::uint32_t id) { return isOurs(id); }),
      m_budget(kRestackBurst, kRestacksPerSecond) {
    window->setProperty(kKeeperProperty, QVariant::fromValue<QObject *>(this));
    m_connection = X11::qtConnection();
    if (!m_connection)
        return;
    m_clock.start();
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_ownIdBase = setup->resource_id_base;
    m_ownIdMask = setup->resource_id_mask;
    m_root = X11::root(m_connection);
    const auto atoms = X11::atoms(m_connection, {"WM_STATE", "_NET_WM_WINDOW_TYPE",
                                                 "_NET_WM_WINDOW_TYPE_DOCK", "_NET_SUPPORTING_WM_CHECK"});
    m_atoms = {atoms[0], atoms[1], atoms[2], atoms[3]};
    m_kept.push_back(std::uint32_t(window->winId()));
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    connect(m_checkTimer, &QTimer::timeout, this, [this] { check(); });
    // The root tells of every change of its children's stacking and of the
    // window manager's own window; Qt's own choice of its events is kept.
    X11::addEventMask(m_connection, m_root,
                      XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The program's managed windows that a window manager framed before now;
    // later ones are heard of as they are reframed.
    for (const QWindow *own : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = own->type();
        if (own->handle() && !own->flags().testFlag(Qt::X11BypassWindowManagerHint) && type != Qt::Popup &&
            type != Qt::ToolTip && type != Qt::Desktop)
            m_framed.push_back(std::uint32_t(own->winId()));
    }
    m_ownFramesStale = !m_framed.empty();
    readStack();
}

StackingKeeper::~StackingKeeper() {
    if (m_connection)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

StackingKeeper *StackingKeeper::of(const QWidget *window) {
    return dynamic_cast<StackingKeeper *>(window->property(kKeeperProperty).value<QObject *>());
}

void StackingKeeper::alsoKeep(std::uint32_t id) {
    m_kept.push_back(id);
}

bool StackingKeeper::isOwnId(std::uint32_t id) const {
    return (id & ~m_ownIdMask) == m_ownIdBase;
}

bool StackingKeeper::isOurs(std::uint32_t id) const {
    return isOwnId(id) || std::find(m_ownFrames.begin(), m_ownFrames.end(), id) != m_ownFrames.end();
}

bool StackingKeeper::isOwnManaged(std::uint32_t id, bool overrideRedirect) const {
    if (std::find(m_ownFrames.begin(), m_ownFrames.end(), id) != m_ownFrames.end())
        return true; // some window managers (i3) make their frames override-redirect
    return isOwnId(id) && !overrideRedirect && std::find(m_kept.begin(), m_kept.end(), id) == m_kept.end();
}

double StackingKeeper::now() const {
    return double(m_clock.nsecsElapsed()) / 1e9;
}

void StackingKeeper::place() {
    if (!m_connection)
        return;
    // Mapped just now, perhaps: the server has it once it answers.
    readKeptMapping();
    m_cause = Stacking::Cause::ours;
    check();
}

bool StackingKeeper::nativeEventFilter(const QByteArray &type, void *message, qintptr *) {
    if (type == "xcb_generic_event_t")
        follow(message);
    return false;
}

// A window manager putting one of the program's managed windows in a frame, or
// taking it out: the frame, however deep it nests the window and whenever it
// marks it managed, is the program's own.
bool StackingKeeper::followOwnFraming(const void *message) {
    const auto *e = static_cast<const xcb_reparent_notify_event_t *>(message);
    if (e->event != e->window || !isOwnId(e->window))
        return false;
    // Override-redirect ones (the tray icon) go into other programs' windows, never into frames.
    if (!e->override_redirect) {
        const auto at = std::find(m_framed.begin(), m_framed.end(), e->window);
        if (e->parent == m_root && at != m_framed.end())
            m_framed.erase(at);
        else if (e->parent != m_root && at == m_framed.end())
            m_framed.push_back(e->window);
        m_ownFramesStale = true;
        scheduleCheck(Stacking::Cause::theirs);
    }
    return true;
}

void StackingKeeper::follow(const void *message) {
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    std::uint32_t window = 0;
    bool changed = false;
    // One of the program's managed windows moved or was resized.
    bool ownMoved = false;
    switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
        const auto *e = static_cast<const xcb_create_notify_event_t *>(message);
        if (e->parent != m_root)
            return;
        window = e->window;
        changed = m_stack.created(e->window, e->override_redirect,
                                  areaOf(e->x, e->y, e->width, e->height, e->border_width));
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto *e = static_cast<const xcb_destroy_notify_event_t *>(message);
        if (e->event != m_root)
            return;
        if (m_wmCheck == e->window)
            m_wmCheck.reset();
        window = e->window;
        changed = m_stack.destroyed(e->window);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto *e = static_cast<const xcb_reparent_notify_event_t *>(message);
        if (followOwnFraming(message) || e->event != m_root)
            return;
        // A frame that holds one of the program's windows may have gone into another.
        if (!m_framed.empty())
            m_ownFramesStale = true;
        window = e->window;
        changed = m_stack.reparented(e->window, e->parent == m_root, e->override_redirect);
        // Where a window given back to the root lies is read anew, for one of the program's own.
        if (e->parent == m_root && isOwnManaged(e->window, e->override_redirect))
            m_stack.markStale();
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto *e = static_cast<const xcb_map_notify_event_t *>(message);
        if (e->event != m_root)
            return;
        window = e->window;
        changed = m_stack.mapped(e->window, e->override_redirect);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto *e = static_cast<const xcb_unmap_notify_event_t *>(message);
        if (e->event != m_root)
            return;
        window = e->window;
        changed = m_stack.unmapped(e->window);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto *e = static_cast<const xcb_configure_notify_event_t *>(message);
        if (e->event != m_root || e->window == m_root)
            return;
        window = e->window;
        const QRect area = areaOf(e->x, e->y, e->width, e->height, e->border_width);
        ownMoved = isOwnManaged(e->window, e->override_redirect) && area != m_stack.areaOf(e->window);
        changed = m_stack.configured(e->window, e->above_sibling, e->override_redirect, area);
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto *e = static_cast<const xcb_circulate_notify_event_t *>(message);
        if (e->event != m_root)
            return;
        window = e->window;
        changed = m_stack.circulated(e->window, e->place == XCB_PLACE_ON_TOP);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto *e = static_cast<const xcb_property_notify_event_t *>(message);
        if (e->window == m_root && e->atom == m_atoms.wmCheck)
            m_wmCheck.reset();
        return;
    }
    default:
        return;
    }
    // The program's other windows may go anywhere: the halo, raised at every move of the pointer, asks
    // nothing.
    const bool kept = std::find(m_kept.begin(), m_kept.end(), window) != m_kept.end();
    if (isResting())
        m_checkTimer->stop();
    else if (changed && kept)
        scheduleCheck(Stacking::Cause::ours);
    else if ((changed && (!isOwnId(window) || isOwnManaged(window, m_stack.isOverrideRedirect(window)))) ||
             ownMoved || m_stack.isStale())
        scheduleCheck(Stacking::Cause::theirs);
}

bool StackingKeeper::isResting() const {
    // A stale stack cannot tell: it is read anew once.
    return !m_stack.isStale() && std::none_of(m_kept.begin(), m_kept.end(),
                                              [this](std::uint32_t id) { return m_stack.isMapped(id); });
}

void StackingKeeper::scheduleCheck(Stacking::Cause cause, int delayMs) {
    if (cause == Stacking::Cause::ours)
        m_cause = cause;
    if (m_checkTimer->isActive() && m_checkTimer->remainingTime() <= delayMs)
        return;
    m_checkTimer->start(delayMs);
}

void StackingKeeper::check() {
    if (m_stack.isStale() && !readStack())
        return;
    if (isResting())
        return; // windows mapped meanwhile are asked about once ours map again
    findOwnFrames();
    classifyUnknown();
    const std::vector<Stacking::Window> windows = m_stack.windows();
    updateOwnArea(windows);
    const double t = now();
    const auto step = Stacking::nextStep(windows, m_kept, m_cause, m_budget, t);
    if (step.retryAt) {
        // The cause stays for the next look.
        scheduleCheck(m_cause, int(std::ceil((*step.retryAt - t) * 1000)));
        return;
    }
    m_cause = Stacking::Cause::theirs;
    if (step.restack)
        restack(*step.restack);
}

void StackingKeeper::updateOwnArea(const std::vector<Stacking::Window> &windows) {
    QRegion area = Stacking::ownAreaAboveFloor(windows, m_kept);
    if (area == m_ownArea)
        return;
    m_ownArea = std::move(area);
    emit ownAreaChanged(m_ownArea);
}

bool StackingKeeper::readStack() {
    const auto tree =
        answer(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), nullptr);
    if (!tree)
        return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    cookies.reserve(size_t(count));
    geometries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        cookies.push_back(xcb_get_window_attributes(m_connection, children[i]));
        geometries.push_back(xcb_get_geometry(m_connection, children[i]));
    }
    std::vector<Stacking::RootStack::Child> listed;
    for (int i = 0; i < count; ++i) {
        xcb_generic_error_t *error = nullptr;
        const auto attributes =
            answer(xcb_get_window_attributes_reply(m_connection, cookies[size_t(i)], &error), error);
        error = nullptr;
        const auto geometry =
            answer(xcb_get_geometry_reply(m_connection, geometries[size_t(i)], &error), error);
        if (attributes && geometry)
            listed.push_back({children[i], bool(attributes->override_redirect),
                              attributes->map_state != XCB_MAP_STATE_UNMAPPED,
                              areaOf(geometry->x, geometry->y, geometry->width, geometry->height,
                                     geometry->border_width)});
    }
    m_stack.reset(listed);
    return true;
}

void StackingKeeper::readKeptMapping() {
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (const std::uint32_t id : m_kept)
        cookies.push_back(xcb_get_window_attributes(m_connection, id));
    for (size_t i = 0; i < m_kept.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        const auto attributes =
            answer(xcb_get_window_attributes_reply(m_connection, cookies[i], &error), error);
        if (!attributes)
            continue;
        if (attributes->map_state != XCB_MAP_STATE_UNMAPPED)
            m_stack.mapped(m_kept[i], attributes->override_redirect);
        else
            m_stack.unmapped(m_kept[i]);
    }
}

void StackingKeeper::findOwnFrames() {
    if (m_ownFramesStale) {
        m_ownFramesStale = false;
        m_ownFrames.clear();
        for (const std::uint32_t id : m_framed)
            if (const xcb_window_t frame = rootChildHolding(m_connection, m_root, id);
                frame != XCB_NONE && !isOwnId(frame))
                m_ownFrames.push_back(frame);
    }
    // Whatever the window manager made them, and however it marks them: managed.
    for (const std::uint32_t frame : m_ownFrames)
        m_stack.classify(frame, Stacking::Kind::managed);
}

xcb_window_t StackingKeeper::windowManagerCheck() {
    if (m_wmCheck)
        return *m_wmCheck;
    xcb_generic_error_t *error = nullptr;
    const auto reply =
        answer(xcb_get_property_reply(
                   m_connection,
                   xcb_get_property(m_connection, 0, m_root, m_atoms.wmCheck, XCB_ATOM_WINDOW, 0, 1), &error),
               error);
    m_wmCheck = X11::windowIn(reply.get());
    return *m_wmCheck;
}

void StackingKeeper::classifyUnknown() {
    const std::vector<std::uint32_t> unknown = m_stack.unclassified();
    if (unknown.empty())
        return;
    // Ids of one client share their upper bits (the mask the server gave us is everyone's).
    const xcb_window_t check = windowManagerCheck();
    const auto byWindowManager = [&](xcb_window_t id) {
        return check != XCB_NONE && (id & ~m_ownIdMask) == (check & ~m_ownIdMask);
    };
    for (const std::uint32_t id : unknown) {
        const xcb_window_t managed = managedWindowIn(m_connection, id, m_atoms.wmState);
        Stacking::Kind kind = Stacking::Kind::managed;
        // The window manager's own (a task bar it frames or makes), a panel
        // (a dock, framed or left alone), its containers (i3), menus, tool bar (fluxbox).
        if (byWindowManager(managed != XCB_NONE ? managed : id))
            kind = Stacking::Kind::aside;
        else if (const auto types =
                     atomsOf(m_connection, managed != XCB_NONE ? managed : id, m_atoms.windowType);
                 std::find(types.begin(), types.end(), m_atoms.dock) != types.end())
            kind = Stacking::Kind::aside;
        else if (managed == XCB_NONE && m_stack.isOverrideRedirect(id))
            kind = Stacking::Kind::unmanaged;
        m_stack.classify(id, kind);
    }
}

void StackingKeeper::restack(const Stacking::Restack &restack) {
    std::vector<xcb_void_cookie_t> requests;
    for (const Stacking::Placement &placement : Stacking::placementsFor(restack, m_kept)) {
        if (placement.sibling == 0) {
            const std::uint32_t values[] = {XCB_STACK_MODE_BELOW};
            requests.push_back(xcb_configure_window_checked(m_connection, placement.window,
                                                            XCB_CONFIG_WINDOW_STACK_MODE, values));
        } else {
            const std::uint32_t values[] = {placement.sibling, XCB_STACK_MODE_ABOVE};
            requests.push_back(xcb_configure_window_checked(
                m_connection, placement.window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                values));
        }
        m_stack.configured(placement.window, placement.sibling, true);
    }
    // A sibling that went meanwhile: its error is taken here, and the stack read anew.
    bool failed = false;
    for (const xcb_void_cookie_t request : requests)
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, request)) {
            failed = true;
            std::free(error);
        }
    if (failed) {
        m_stack.markStale();
        scheduleCheck(Stacking::Cause::ours);
    }
}
