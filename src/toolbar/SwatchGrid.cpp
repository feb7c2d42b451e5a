/*
 * Lays out caller-supplied widgets in a grid whose column count comes from the metrics' callback
 * at the current width, and reports a height that fits the resulting rows. setCells adopts and
 * places the widgets; each resize places them again and, only when the row count changes, tells
 * the layout to ask for the height anew. m_rowsAsked holds the row count the layout last heard
 * about.
 */
#include "toolbar/SwatchGrid.h"

#include <algorithm>
#include <cmath>

SwatchGrid::SwatchGrid(Metrics metrics, QWidget *parent) : QWidget(parent), m_metrics(std::move(metrics)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SwatchGrid::setCells(std::vector<QWidget *> cells) {
    for (QWidget *old : m_cells) {
        old->hide();
        // Unparenting removes the old cell from the grid at once, while deleteLater postpones its
        // destruction until control is back in the event loop.
        old->setParent(nullptr);
        old->deleteLater(); // a cell may be the sender of the click that replaces the cells
    }
    m_cells = std::move(cells);
    for (QWidget *cell : m_cells) {
        cell->setParent(this);
        cell->show();
    }
    m_rowsAsked = rows();
    updateGeometry();
    placeCells();
}

int SwatchGrid::columnsFor(double width) const {
    // Clamped to one so that rowsFor and cellCentre never divide by zero.
    return std::max(1, m_metrics.columnsForWidth(width));
}

int SwatchGrid::rowsFor(double width) const {
    const int columns = columnsFor(width);
    // Ceiling division: 7 cells in 3 columns give 3 rows, and no cells give 0 rows.
    return (int(m_cells.size()) + columns - 1) / columns;
}

int SwatchGrid::heightForWidth(int width) const {
    const int rows = rowsFor(width);
    if (rows == 0)
        return 0;
    // For example, 3 rows of height 20 with spacing 4 give 60 + 8 = 68.
    return int(std::ceil(rows * m_metrics.rowHeight + (rows - 1) * m_metrics.rowSpacing));
}

QSize SwatchGrid::sizeHint() const {
    const int w = std::max(width(), 1);
    return {w, heightForWidth(w)};
}

QSize SwatchGrid::minimumSizeHint() const {
    return {0, 0};
}

QPointF SwatchGrid::cellCentre(int index) const {
    const int columns = columnsFor(width());
    // Columns share the width that is left after the gaps. At width 100 with 3 columns and spacing
    // 5, each column is 30 wide, so cell 4 (row 1, column 1) is centred at x = 35 + 15 = 50.
    const double columnWidth = (width() - (columns - 1) * m_metrics.columnSpacing) / columns;
    const int row = index / columns;
    const int column = index % columns;
    return {column * (columnWidth + m_metrics.columnSpacing) + columnWidth / 2,
            row * (m_metrics.rowHeight + m_metrics.rowSpacing) + m_metrics.rowHeight / 2};
}

void SwatchGrid::placeCells() {
    for (int i = 0; i < int(m_cells.size()); ++i) {
        QWidget *cell = m_cells[std::size_t(i)];
        const QPointF centre = cellCentre(i);
        const QSize size = cell->size();
        cell->move(int(std::lround(centre.x() - size.width() / 2.0)),
                   int(std::lround(centre.y() - size.height() / 2.0)));
    }
}

void SwatchGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeCells();
    // The height depends only on the row count, so the layout is asked again only when that count
    // changes, not on every resize.
    if (rows() != m_rowsAsked) {
        m_rowsAsked = rows();
        updateGeometry();
    }
}
