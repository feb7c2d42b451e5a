#pragma once

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <utility>

// The base of every HostingView, so that a window's content can be asked what
// it hosts (dynamic_cast to HostingView<V>) and how often it was drawn.
class HostingViewBase : public QWidget {
public:
    using QWidget::QWidget;
    // Paint events handled, and renderings of the root view among them.
    int paintCount() const { return m_paintCount; }
    int renderCount() const { return m_renderCount; }

protected:
    int m_paintCount = 0;
    int m_renderCount = 0;
};

// A widget that shows one value-type view V, a struct with its fields and
//   void paint(QPainter &painter, QSizeF size) const;
// Replacing the root view repaints it. With `Rendering::cached` the view is
// drawn once per root view into a pixmap and every later paint event (an
// expose, a move under a window manager that asks for one) only copies that
// pixmap; use it for content that stays still while its window moves.
template <typename V> class HostingView : public HostingViewBase {
public:
    enum class Rendering { direct, cached };

    explicit HostingView(V rootView, QWidget *parent = nullptr, Rendering rendering = Rendering::direct)
        : HostingViewBase(parent), m_rootView(std::move(rootView)), m_rendering(rendering) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    const V &rootView() const { return m_rootView; }
    void setRootView(V rootView) {
        m_rootView = std::move(rootView);
        m_cache = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        ++m_paintCount;
        QPainter painter(this);
        if (m_rendering == Rendering::direct) {
            ++m_renderCount;
            render(painter);
            return;
        }
        const qreal ratio = devicePixelRatioF();
        if (m_cache.isNull() || m_cache.size() != size() * ratio) {
            m_cache = QPixmap(size() * ratio);
            m_cache.setDevicePixelRatio(ratio);
            m_cache.fill(Qt::transparent);
            QPainter cachePainter(&m_cache);
            ++m_renderCount;
            render(cachePainter);
        }
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(0, 0, m_cache);
    }

private:
    void render(QPainter &painter) const {
        painter.setRenderHint(QPainter::Antialiasing);
        m_rootView.paint(painter, QSizeF(size()));
    }

    V m_rootView;
    Rendering m_rendering;
    QPixmap m_cache;
};
