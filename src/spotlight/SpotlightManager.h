#pragma once

#include "model/DrawingTypes.h"
#include "platform/Cancellable.h"
#include "platform/ObservableProperty.h"

#include <QObject>
#include <cstdint>
#include <optional>
#include <vector>

class AppSettings;

// The spotlight and the zoom lens: their on/off flags and the spotlight's
// look. The look follows the settings store; the flags do not, the shell and
// the Spotlight & Zoom tab copy them between the manager and the store.
class SpotlightManager : public QObject {
    Q_OBJECT

public:
    // The program's manager, created on first use and kept for the process.
    static SpotlightManager &shared();

    // Follows the look options of `settings`. The program uses shared().
    explicit SpotlightManager(AppSettings &settings);

    // Every assignment reacts, also of the current value: true starts the aid, false stops it.
    ObservableProperty<bool> isSpotlightEnabled{false, [this] { emit objectWillChange(); },
                                                [this] { isSpotlightEnabledDidSet(); }};
    ObservableProperty<bool> isZoomEnabled{false, [this] { emit objectWillChange(); },
                                           [this] { isZoomEnabledDidSet(); }};
    ObservableProperty<double> spotlightIntensity{0.7, [this] { emit objectWillChange(); },
                                                  [this] { updateSpotlightAppearance(); }};
    ObservableProperty<double> spotlightRadius{150.0, [this] { emit objectWillChange(); },
                                               [this] { updateSpotlightAppearance(); }};
    // Read by every captured frame; assigning it needs no reaction.
    ObservableProperty<MagnificationFactor> magnificationFactor{MagnificationFactor::x2,
                                                                [this] { emit objectWillChange(); }};

    void toggleSpotlight();
    void toggleZoom();

    // Assigns each value that is present, in argument order: the first three to
    // the manager's properties, the lens options to the settings store.
    void updateSettings(std::optional<double> intensity = std::nullopt, std::optional<double> radius = std::nullopt,
                        std::optional<MagnificationFactor> magnification = std::nullopt,
                        std::optional<double> zoomWindowSize = std::nullopt,
                        std::optional<double> zoomWindowOffsetX = std::nullopt,
                        std::optional<double> zoomWindowOffsetY = std::nullopt,
                        std::optional<bool> showZoomCrosshair = std::nullopt);

    // Raised by one on every assignment of isZoomEnabled, so that a late answer
    // of an earlier lens start can tell that it is stale.
    std::int64_t zoomGeneration() const { return m_zoomGeneration; }

signals:
    void objectWillChange();

private:
    void setupSettingsObserver(AppSettings &settings);
    void isSpotlightEnabledDidSet();
    void isZoomEnabledDidSet();

    // Extension points of the spotlight window, the lens window, cursor
    // tracking and screen capture, which come with them.
    void startSpotlight();
    void stopSpotlight();
    void updateSpotlightAppearance();
    void startZoom(std::int64_t generation);
    void stopZoom();

    AppSettings &m_settings;
    std::vector<Cancellable> m_settingsObservers;
    std::int64_t m_zoomGeneration = 0;
};
