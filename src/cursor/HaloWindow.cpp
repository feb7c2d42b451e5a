/*
 * Builds the halo's window: a clear floating panel that follows the pointer, is shaped by what it
 * paints, and is filled edge to edge by a cached view of the default halo.
 */
#include "cursor/HaloWindow.h"

#include "platform/PaintedAreaShape.h"
#include "platform/WindowChrome.h"

#include <QVBoxLayout>

HaloWindow::HaloWindow() : QWidget(nullptr) {
    setWindowTitle(QStringLiteral("Quorrivel Halo"));
    WindowChrome::makeFloatingPanel(this, {.clear = true, .followsPointer = true});
    PaintedAreaShape::attach(this);
    WindowChrome::setFrame(this, QRectF(0, 0, 40, 40));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentView = new HostingView<HaloView>(HaloView{HaloShape::ring, Color::named(NamedColor::cyan), 40}, this,
                                              HostingView<HaloView>::Rendering::cached);
    layout->addWidget(m_contentView);
}
