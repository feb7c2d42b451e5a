/*
 * Drives the cursor halo and click animations from a global mouse monitor. Settings are mirrored
 * into the manager's own properties; turning isEnabled on installs the monitor and builds the
 * halo, turning it off removes the monitor and hides everything. Each move batch is coalesced into
 * one main-queue update of the halo's position, and each left or right press makes a
 * ClickAnimationWindow that the manager owns in a list until a delayed task removes it.
 */
#include "cursor/CursorHighlightManager.h"

#include "cursor/ClickAnimationWindow.h"
#include "cursor/HaloWindow.h"
#include "model/AppSettings.h"
#include "platform/MainQueue.h"
#include "platform/WindowChrome.h"

#include <algorithm>
#include <utility>

using EventMonitor::EventType;
using EventMonitor::maskOf;

CursorHighlightManager &CursorHighlightManager::shared() {
    static CursorHighlightManager *manager =
        new CursorHighlightManager(AppSettings::shared()); // process-long
    return *manager;
}

CursorHighlightManager::CursorHighlightManager(AppSettings &settings) {
    setupSettingsObserver(settings);
}

CursorHighlightManager::~CursorHighlightManager() {
    stopTracking();
    // Releasing the list drops the manager's references to the click windows.
    m_clickAnimationWindows.clear();
}

void CursorHighlightManager::setupSettingsObserver(AppSettings &settings) {
    // The subscriptions die with the manager, so the callbacks never outlive it.
    m_settingsObservers.push_back(settings.haloShape.subscribe([this](HaloShape v) { haloShape.set(v); }));
    m_settingsObservers.push_back(settings.haloColor.subscribe([this](const Color &v) { haloColor.set(v); }));
    m_settingsObservers.push_back(settings.haloSize.subscribe([this](double v) { haloSize.set(v); }));
    m_settingsObservers.push_back(
        settings.clickAnimationType.subscribe([this](ClickAnimationType v) { clickAnimationType.set(v); }));
}

void CursorHighlightManager::updateSettings(std::optional<HaloShape> shape, std::optional<Color> color,
                                            std::optional<double> size,
                                            std::optional<ClickAnimationType> clickAnimation) {
    // Only the values given are changed; nullopt keeps the current one.
    if (shape)
        haloShape.set(*shape);
    if (color)
        haloColor.set(*color);
    if (size)
        haloSize.set(*size);
    if (clickAnimation)
        clickAnimationType.set(*clickAnimation);
}

void CursorHighlightManager::isEnabledDidSet() {
    if (isEnabled.get()) {
        startTracking();
    } else {
        stopTracking();
        // Click windows are hidden, not removed; their timed removal still runs.
        hideHalo();
        hideClickAnimations();
    }
}

void CursorHighlightManager::startTracking() {
    if (m_eventMonitor)
        return;
    // The halo window is made once and reused on every later start.
    if (!m_haloWindow)
        m_haloWindow = std::make_unique<HaloWindow>();
    // The look may have changed while the halo was off, when changes are not
    // drawn: every start shows the current one.
    rebuildHaloContent();
    // Moves and presses of every button: any of them moves the halo.
    const EventMonitor::EventMask mask = maskOf(EventType::mouseMoved) | EventMonitor::kMouseDownMask;
    m_eventMonitor = EventMonitor::addGlobalMonitorForEvents(mask, [this](const EventMonitor::MouseEvent &event) {
        handleEvent(event);
    });
}

void CursorHighlightManager::stopTracking() {
    if (m_eventMonitor) {
        EventMonitor::removeMonitor(m_eventMonitor);
        m_eventMonitor.reset();
    }
}

void CursorHighlightManager::handleEvent(const EventMonitor::MouseEvent &event) {
    // The monitor reports where the pointer is now (read once per batch of
    // events), which is where the halo belongs.
    const QPointF location = event.location;
    // One queued update is enough: it takes the latest location when it runs.
    const bool queued = m_pendingHaloLocation.has_value();
    // Example: three moves before the queued task runs leave only the third location, drawn once;
    // the exchange empties the slot so the next move queues anew.
    m_pendingHaloLocation = location;
    if (!queued) {
        MainQueue::async(this, [this] {
            if (const std::optional<QPointF> latest = std::exchange(m_pendingHaloLocation, std::nullopt))
                updateHaloPosition(*latest);
        });
    }
    // Only left and right presses animate; other buttons just move the halo.
    if (event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown)
        handleClick(location, event.type == EventType::rightMouseDown);
}

void CursorHighlightManager::handleClick(const QPointF &location, bool isRightClick) {
    if (!isEnabled.get() || clickAnimationType.get() == ClickAnimationType::none)
        return;
    showClickAnimation(location, isRightClick);
}

void CursorHighlightManager::updateHaloPosition(const QPointF &p) {
    if (!isEnabled.get() || !m_haloWindow)
        return;
    const double s = haloSize.get();
    // A square of side haloSize centred on the pointer: at (500, 300) with size 60 the frame is
    // (470, 270, 60, 60).
    WindowChrome::placeInFront(m_haloWindow.get(), QRectF(p.x() - s / 2, p.y() - s / 2, s, s));
}

void CursorHighlightManager::updateHaloAppearance() {
    if (!isEnabled.get())
        return;
    // Deferred, and isEnabled is checked again when it runs, as the halo may be turned off in
    // between; startTracking rebuilds it later.
    MainQueue::async(this, [this] {
        if (isEnabled.get())
            rebuildHaloContent();
    });
}

void CursorHighlightManager::rebuildHaloContent() {
    if (!m_haloWindow)
        return;
    // Only a content view hosting a HaloView is updated; any other leaves the halo as it is.
    if (auto *content = dynamic_cast<HostingView<HaloView> *>(m_haloWindow->contentView()))
        content->setRootView(HaloView{haloShape.get(), haloColor.get(), haloSize.get()});
}

void CursorHighlightManager::hideHalo() {
    if (m_haloWindow)
        m_haloWindow->hide();
}

void CursorHighlightManager::showClickAnimation(const QPointF &location, bool isRightClick) {
    // The animation is 1.5 times the halo: a halo of 60 gives size 90 and a canvas side of 222.
    auto window = std::make_shared<ClickAnimationWindow>(location, haloColor.get(), haloSize.get() * 1.5,
                                                         clickAnimationType.get(), isRightClick);
    m_clickAnimationWindows.push_back(window);
    window->show();
    // The list owns the window; a manager that is gone has taken its windows along.
    MainQueue::asyncAfter(this, kClickWindowLifetime, [this, weak = std::weak_ptr(window)] {
        // The lock fails once the window has left the list and nothing else holds it.
        if (const auto w = weak.lock())
            removeClickAnimationWindow(w);
    });
}

void CursorHighlightManager::removeClickAnimationWindow(const std::shared_ptr<ClickAnimationWindow> &window) {
    const auto it = std::find(m_clickAnimationWindows.begin(), m_clickAnimationWindows.end(), window);
    // A window already removed is left alone, so a second removal does nothing.
    if (it == m_clickAnimationWindows.end())
        return;
    m_clickAnimationWindows.erase(it);
    // The caller's shared pointer keeps the window alive through close.
    window->close();
}

void CursorHighlightManager::hideClickAnimations() {
    for (const auto &window : m_clickAnimationWindows)
        window->hide();
}

std::vector<ClickAnimationWindow *> CursorHighlightManager::clickAnimationWindows() const {
    std::vector<ClickAnimationWindow *> result;
    // The pointers are borrowed: each stays valid only while its window is in the list.
    for (const auto &window : m_clickAnimationWindows)
        result.push_back(window.get());
    return result;
}
