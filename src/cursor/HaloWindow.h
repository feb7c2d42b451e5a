#pragma once

#include "cursor/HaloView.h"
#include "platform/HostingView.h"

#include <QWidget>

// The small floating window that shows the halo. It lets every click through,
// takes no focus and floats on every desktop. Its content is drawn once per
// look and kept, so moving the window repaints nothing.
class HaloWindow : public QWidget {
public:
    // 40 by 40 points at (0, 0), hidden, showing a cyan ring of size 40.
    HaloWindow();

    // The hosting view of the halo; the manager replaces its root view.
    HostingViewBase *contentView() const { return m_contentView; }

private:
    HostingView<HaloView> *m_contentView;
};
