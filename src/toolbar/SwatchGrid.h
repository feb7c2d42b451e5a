#pragma once

#include <QWidget>
#include <functional>
#include <vector>

// Cells in rows, left to right and top to bottom, each widget centred in its
// cell (a widget may be larger than its cell and overlap the spacing). The
// number of columns follows the width.
class SwatchGrid : public QWidget {
    Q_OBJECT

public:
    struct Metrics {
        std::function<int(double width)> columnsForWidth;
        double columnSpacing = 0;
        double rowHeight = 0;
        double rowSpacing = 0;
    };

    explicit SwatchGrid(Metrics metrics, QWidget *parent = nullptr);

    // Replaces the cells; the grid takes ownership and drops the old ones later.
    void setCells(std::vector<QWidget *> cells);
    const std::vector<QWidget *> &cells() const { return m_cells; }

    int columns() const { return columnsFor(width()); }
    int rows() const { return rowsFor(width()); }
    // The centre of cell `index` at the current width.
    QPointF cellCentre(int index) const;

    // The height of the rows at `width`. The grid asks for the height of its
    // current width and asks again when a resize changes the number of rows.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int widthForHint() const;
    int columnsFor(double width) const;
    int rowsFor(double width) const;
    void placeCells();

    Metrics m_metrics;
    int m_rowsAsked = -1;
    std::vector<QWidget *> m_cells;
};
