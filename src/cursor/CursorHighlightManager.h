#pragma once

#include "model/DrawingTypes.h"
#include "platform/Cancellable.h"
#include "platform/Color.h"
#include "platform/ObservableProperty.h"

#include <QObject>
#include <optional>
#include <vector>

class AppSettings;

// The cursor halo: its on/off state and its look. The look follows the
// settings store for the manager's whole life; the on/off state does not come
// from the store, the shell and the Cursor Halo tab assign it.
class CursorHighlightManager : public QObject {
    Q_OBJECT

public:
    // The program's manager, created on first use and kept for the process.
    static CursorHighlightManager &shared();

    // Follows the look options of `settings`. The program uses shared().
    explicit CursorHighlightManager(AppSettings &settings);

    // true starts tracking the mouse; false stops it and hides the halo and the
    // click animations. Every assignment reacts, also of the current value.
    ObservableProperty<bool> isEnabled{false, [this] { emit objectWillChange(); },
                                       [this] { isEnabledDidSet(); }};
    ObservableProperty<HaloShape> haloShape{HaloShape::ring, [this] { emit objectWillChange(); },
                                            [this] { updateHaloAppearance(); }};
    ObservableProperty<Color> haloColor{Color::named(NamedColor::cyan), [this] { emit objectWillChange(); },
                                        [this] { updateHaloAppearance(); }};
    ObservableProperty<double> haloSize{40.0, [this] { emit objectWillChange(); },
                                        [this] { updateHaloAppearance(); }};
    ObservableProperty<ClickAnimationType> clickAnimationType{ClickAnimationType::pulse,
                                                              [this] { emit objectWillChange(); }};

    // Assigns each value that is given, in this order; an absent one is left alone.
    void updateSettings(std::optional<HaloShape> shape, std::optional<Color> color, std::optional<double> size,
                        std::optional<ClickAnimationType> clickAnimation);

    // Removes the mouse monitors; the state and the windows stay as they are.
    void stopTracking();

signals:
    void objectWillChange();

private:
    void setupSettingsObserver(AppSettings &settings);
    void isEnabledDidSet();

    // Extension points of the halo window and the mouse monitors, which come
    // with them: creating the halo window and installing the global and local
    // monitors; rebuilding the halo's content; ordering windows out.
    void startTracking();
    void updateHaloAppearance();
    void hideHalo();
    void hideClickAnimations();

    std::vector<Cancellable> m_settingsObservers;
};
