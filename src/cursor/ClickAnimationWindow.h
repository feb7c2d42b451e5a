#pragma once

#include "cursor/ClickAnimationView.h"
#include "platform/HostingView.h"

#include <QPointF>
#include <QWidget>

class QVariantAnimation;

// The window of one animated click, centred on the click and large enough
// for the whole animation, letting every click through. Its animation runs
// once, when the window first comes on screen.
class ClickAnimationWindow : public QWidget {
public:
    // `location` in global coordinates; `size` is the animation's size (its
    // circles end at 1.5 times it, the largest ripple ring at 2.4 times).
    ClickAnimationWindow(const QPointF &location, const Color &color, double size, ClickAnimationType type,
                         bool isRightClick);
    ~ClickAnimationWindow() override;

    // Brings the window to the front without activating the program.
    void show();
    void startAnimation();

    const ClickAnimationView &view() const { return m_contentView->rootView(); }
    HostingViewBase *contentView() const { return m_contentView; }
    bool isAnimationRunning() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    HostingView<ClickAnimationView> *m_contentView;
    QVariantAnimation *m_animation = nullptr;
    ClickAnimationView m_start;
};
