#include "platform/PaintedAreaShape.h"

#include "platform/Compositing.h"
#include "platform/WindowChrome.h"

#include <QBackingStore>
#include <QChildEvent>
#include <QPaintEvent>
#include <QVariant>
#include <algorithm>
#include <qpa/qplatformbackingstore.h>
#include <vector>

namespace {

constexpr const char *kProperty = "quorrivelPaintedAreaShape";

QRegion scaled(const QRegion &region, double factor) {
    if (factor == 1.0)
        return region;
    QRegion scaled;
    for (const QRect &r : region)
        scaled +=
            QRectF(r.x() * factor, r.y() * factor, r.width() * factor, r.height() * factor).toAlignedRect();
    return scaled;
}

} // namespace

PaintedAreaShape *PaintedAreaShape::attach(QWidget *window) {
    if (PaintedAreaShape *existing = of(window))
        return existing;
    return new PaintedAreaShape(window);
}

PaintedAreaShape *PaintedAreaShape::of(const QWidget *window) {
    return qobject_cast<PaintedAreaShape *>(window->property(kProperty).value<QObject *>());
}

PaintedAreaShape::PaintedAreaShape(QWidget *window) : QWidget(window), m_window(window) {
    window->setProperty(kProperty, QVariant::fromValue<QObject *>(this));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    // Follows the window's size, and stays above children added later.
    window->installEventFilter(this);
    connect(&Compositing::instance(), &Compositing::activeChanged, this,
            [this](bool active) { setShaped(!active); });
    setShaped(!Compositing::instance().isActive());
    updateVisibility();
}

void PaintedAreaShape::updateVisibility() {
    // Painted only while shaped or holed: else it costs nothing.
    setVisible(m_shaped || !m_holes.isEmpty());
}

void PaintedAreaShape::setShaped(bool shaped) {
    if (shaped == m_shaped)
        return;
    m_shaped = shaped;
    m_shape = QRegion();
    updateVisibility();
    // Shaped, a full repaint finds the painted area; whole again, it replaces the opaque pixels.
    m_window->update();
    const QList<QWidget *> children = m_window->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->update();
    if (!shaped) {
        setWhole();
        return;
    }
    // Its clear pixels would show black: the window is hidden at once, and the
    // next pass (now, if it shows) gives it the painted area.
    setShape(QRegion());
    if (m_window->isVisible())
        m_window->repaint();
}

void PaintedAreaShape::setShape(const QRegion &shape) {
    WindowChrome::changeShape(m_window, WindowChrome::ShapeChange::set, shape.subtracted(m_holes));
    m_shape = shape;
}

void PaintedAreaShape::setWhole() {
    // Once cut, the window keeps a shape of its whole area: a compositing
    // manager (mutter) may miss the shape being taken off, and go on leaving
    // the holes out.
    if (!m_holed)
        WindowChrome::removeShape(m_window);
    else
        WindowChrome::changeShape(
            m_window, WindowChrome::ShapeChange::set,
            QRegion(scaled(m_window->rect(), m_window->devicePixelRatioF())).subtracted(m_holes));
}

void PaintedAreaShape::setHoles(const QRegion &holes) {
    if (holes == m_holes)
        return;
    // What was cleared in the old holes is painted again, the new ones are cleared.
    const QRegion changed = m_holes.xored(holes);
    m_holes = holes;
    m_holed = true;
    updateVisibility();
    if (m_shaped)
        setShape(m_shape);
    else
        setWhole();
    m_window->update(scaled(changed, 1 / m_window->devicePixelRatioF()));
}

bool PaintedAreaShape::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            setGeometry(m_window->rect());
            if (!m_shaped && m_holed)
                setWhole();
        } else if (event->type() == QEvent::ChildAdded &&
                   static_cast<QChildEvent *>(event)->child()->isWidgetType())
            raise();
    }
    return false;
}

void PaintedAreaShape::paintEvent(QPaintEvent *event) {
    QBackingStore *store = m_window->backingStore();
    if (!store || !store->handle())
        return;
    // The pass painted into the backing store, which shares its pixels with this image.
    QImage image = store->handle()->toImage();
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRegion area = scaled(event->region(), m_window->devicePixelRatioF()).intersected(image.rect());
    // The holes are clear too: a compositing manager may paint the window
    // as it was before it was cut, and over what it was cut for.
    for (const QRect &rect : area.intersected(m_holes))
        clearPixels(image, rect);
    if (!m_shaped)
        return;
    QRegion painted;
    for (const QRect &rect : area)
        painted += takeOpaquePixels(image, rect);
    // Only what changes goes to the X server: a stroke being drawn repaints
    // mostly pixels that are already in the shape, and clear ones that never were.
    const QRegion cleared = area.subtracted(painted).intersected(m_shape);
    const QRegion added = painted.subtracted(m_shape);
    WindowChrome::changeShape(m_window, WindowChrome::ShapeChange::remove, cleared);
    WindowChrome::changeShape(m_window, WindowChrome::ShapeChange::add, added.subtracted(m_holes));
    m_shape = m_shape.subtracted(cleared).united(added);
}

void PaintedAreaShape::clearPixels(QImage &image, const QRect &rect) {
    // The backing store's pixels are changed where they are: a detached copy would not be shown.
    auto *bits = const_cast<uchar *>(image.constBits());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb *>(bits + qsizetype(y) * image.bytesPerLine()) + rect.left(),
                    rect.width(), QRgb(0));
}

QRegion PaintedAreaShape::takeOpaquePixels(QImage &image, const QRect &rect, int minAlpha) {
    const QRect area = rect.intersected(image.rect());
    if (area.isEmpty() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    // The backing store's pixels are changed where they are: a detached copy would not be shown.
    auto *bits = const_cast<uchar *>(image.constBits());
    std::vector<QRect> rows; // one rectangle per run of painted pixels, a row's runs left to right
    std::vector<QRect> previous, current;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bits + qsizetype(y) * image.bytesPerLine());
        current.clear();
        for (int x = area.left(); x <= area.right();) {
            if (qAlpha(line[x]) < minAlpha) {
                ++x;
                continue;
            }
            const int start = x;
            for (; x <= area.right() && qAlpha(line[x]) >= minAlpha; ++x) {
                const QRgb p = line[x];
                const int a = qAlpha(p);
                if (a != 255)
                    line[x] = qRgba(qMin(255, qRed(p) * 255 / a), qMin(255, qGreen(p) * 255 / a),
                                    qMin(255, qBlue(p) * 255 / a), 255);
            }
            current.emplace_back(start, y, x - start, 1);
        }
        // A row with the same runs as the one above makes those rectangles taller.
        const bool same =
            current.size() == previous.size() &&
            std::equal(current.begin(), current.end(), previous.begin(), [](const QRect &a, const QRect &b) {
                return a.left() == b.left() && a.right() == b.right();
            });
        if (same && !rows.empty()) {
            for (size_t i = rows.size() - current.size(); i < rows.size(); ++i)
                rows[i].setBottom(y);
        } else {
            rows.insert(rows.end(), current.begin(), current.end());
        }
        std::swap(previous, current);
    }
    QRegion region;
    region.setRects(rows.data(), int(rows.size()));
    return region;
}
