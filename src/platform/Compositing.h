#pragma once

#include <QObject>

// Whether a compositing manager runs on the program's screen: the owner of
// the selection _NET_WM_CM_S<screen>, followed as it comes and goes. Clear
// windows are see-through only while one runs; without one they must be shaped.
class Compositing : public QObject {
    Q_OBJECT

public:
    // Starts following the selection on first use. Off X11 (tests run
    // offscreen) clear windows always work, so it answers true.
    static Compositing &instance();

    bool isActive() const { return m_active; }
    // What the watcher calls when the owner changes; tests call it to switch modes.
    void setActive(bool active);

signals:
    void activeChanged(bool active);

private:
    Compositing();
    ~Compositing() override;

    class Watcher;
    Watcher *m_watcher = nullptr;
    bool m_active = true;
};
