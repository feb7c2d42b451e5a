#pragma once

#include <QWidget>

class AppSettings;

// The overlay's root view: whiteboard backdrop, drawing canvas and floating
// toolbar over the whole overlay window.
class OverlayContainerView : public QWidget {
    Q_OBJECT

public:
    explicit OverlayContainerView(AppSettings &settings, QWidget *parent = nullptr);

private:
    AppSettings &m_settings;
};
