#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <optional>

class AppSettings;
class QPainter;

// The four arms of the lens's crosshair, leaving the centre free.
struct CrosshairView {
    void paint(QPainter &painter, const QSizeF &size) const;
};

// The lens's content: the magnified image fitted into the square, each pixel
// a sharp block, or a waiting text before the first image; an optional
// crosshair; rounded corners with a thin light border.
struct ZoomView {
    std::optional<QImage> image;
    bool showCrosshair = true;

    void paint(QPainter &painter, const QSizeF &size) const;
    // Where the image goes: fitted into `size` keeping its aspect ratio, centred.
    static QRectF fittedRect(const QSizeF &imageSize, const QSizeF &size);
};

inline constexpr double kZoomCornerRadius = 12.0;

// The lens window: opaque, black, click-through, floating; shows one ZoomView.
class ZoomWindow : public QWidget {
    Q_OBJECT

public:
    // Over `frame` (global coordinates); not shown until ordered front.
    ZoomWindow(const QRectF &frame, AppSettings &settings);

    const ZoomView &rootView() const { return m_view; }
    // Shows `image` with the crosshair option as it is now.
    void updateImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppSettings &m_settings;
    ZoomView m_view;
};
