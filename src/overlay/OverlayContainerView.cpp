#include "overlay/OverlayContainerView.h"

#include "model/AppSettings.h"

OverlayContainerView::OverlayContainerView(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings) {
    setAttribute(Qt::WA_TranslucentBackground);
}
