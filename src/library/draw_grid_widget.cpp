/*
 * An owner-drawn grid built on QTableView. A private table model holds only the column and row
 * counts and returns no data. A private delegate paints each cell's background and highlight,
 * hands the clipped cell to the grid's drawCell function, then draws the focus frame. The grid
 * itself keeps the current cell inside the counts when they change. It swallows right-button
 * presses and turns a left drag that ends over another cell into the releasedOverAnotherCell
 * signal. A proxy style on the vertical scroll bar makes the bar lie over the cells.
 */
#include "library/draw_grid_widget.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace library {

// Rows and columns only; every cell's look comes from the grid's drawCell.
class DrawGrid::Model : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // A flat table: only the invisible root has rows and columns, and any real cell index reports
    // none, as Qt's table models require.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_columns;
    }
    // Every cell and role gives an empty QVariant; nothing the grid shows comes from the model.
    QVariant data(const QModelIndex&, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // A full reset rather than row or column inserts, so views drop their current index and
    // selection; setDimensions puts the current cell back afterwards.
    void resize(int columns, int rows) {
        beginResetModel();
        m_columns = columns;
        m_rows = rows;
        endResetModel();
    }

  private:
    // Both counts start at 1 so that the constructor's setCurrentCell(0, 0) finds a valid cell.
    int m_columns = 1;
    int m_rows = 1;
};

class DrawGrid::Delegate : public QAbstractItemDelegate {
  public:
    Delegate(DrawGrid* grid) : QAbstractItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // The Active group while the window has focus, else Inactive, so a selection looks dimmer
        // in a window without focus.
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(option.rect, option.palette.brush(group, selected ? QPalette::Highlight
                                                                            : QPalette::Base));
        // Without a drawCell function a cell shows only its background.
        if (m_grid->m_drawCell) {
            // Saved and clipped so that the callback can neither draw past its cell nor leave a
            // changed pen or clip for the next cell.
            painter->save();
            painter->setClipRect(option.rect, Qt::IntersectClip);
            painter->setPen(
                option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            m_grid->m_drawCell(*painter, index.column(), index.row(), option.rect, selected);
            painter->restore();
        }
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Only the QStyleOption part (state, palette, rect, direction) is copied from the item
            // option.
            focus.QStyleOption::operator=(option);
            focus.rect = option.rect.adjusted(1, 1, -1, -1);
            focus.backgroundColor =
                option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
            m_grid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_grid);
        }
    }
    // Cells are all the same size, so the first column's width and the first row's height serve
    // for every cell.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {m_grid->columnWidth(0), m_grid->rowHeight(0)};
    }

  private:
    // The grid owns the delegate as its QObject parent, so this pointer stays valid for the
    // delegate's whole life.
    DrawGrid* m_grid;
};

namespace {

// The vertical scroll bar lies over the cells' right edge instead of taking its width from
// them, so that every column counted from the grid's whole width stays inside the grid.
class OverlaidScrollBarStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // For the overlap metric, the full preferred width of the widget asking is returned, so
        // the scroll view keeps none of its width free for the bar.
        if (metric == PM_ScrollView_ScrollBarOverlap && widget) return widget->sizeHint().width();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

DrawGrid::DrawGrid(QWidget* parent) : QTableView(parent) {
    m_model = new Model(this);
    setModel(m_model);
    // The delegate reads m_drawCell on each paint, so setDrawCell can come at any later time.
    setItemDelegate(new Delegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed sections keep every cell at the size setCellSize gave. A minimum of 1 lets cells be
    // narrower or lower than the header's default minimum.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // No editing and no Tab navigation inside the grid, so Tab moves the focus on to the next
    // control.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCurrentCell(0, 0);
    setFrameShape(QFrame::NoFrame);
    // QWidget::setStyle does not take ownership, so the style is parented to the grid to be
    // deleted with it.
    auto* overlaid = new OverlaidScrollBarStyle();
    overlaid->setParent(this);
    verticalScrollBar()->setStyle(overlaid);
}

DrawGrid::~DrawGrid() = default;

void DrawGrid::setDrawCell(DrawCell drawCell) {
    m_drawCell = std::move(drawCell);
    viewport()->update();
}

void DrawGrid::setCellSize(int width, int height) {
    horizontalHeader()->setDefaultSectionSize(width);
    verticalHeader()->setDefaultSectionSize(height);
    // A scroll step of a quarter cell, at least 1 pixel: a 100-pixel-high cell scrolls 25 pixels
    // per step.
    verticalScrollBar()->setSingleStep(std::max(1, height / 4));
    horizontalScrollBar()->setSingleStep(std::max(1, width / 4));
}

int DrawGrid::columnCount() const {
    return m_model->columnCount();
}

int DrawGrid::rowCount() const {
    return m_model->rowCount();
}

// Counts below 1 become 1. Unchanged counts return early, so the selection survives a call that
// changes nothing. Otherwise the current cell is clamped, for example column 5 becomes 3 when only
// 4 columns remain. The vertical scroll position is read before the reset and restored after it.
void DrawGrid::setDimensions(int columns, int rows) {
    columns = std::max(1, columns);
    rows = std::max(1, rows);
    if (columns == columnCount() && rows == rowCount()) return;
    const int column = std::min(currentColumn(), columns - 1);
    const int row = std::min(currentRow(), rows - 1);
    const int scroll = verticalScrollBar()->value();
    m_model->resize(columns, rows);
    setCurrentCell(column, row);
    verticalScrollBar()->setValue(scroll);
}

int DrawGrid::currentColumn() const {
    const QModelIndex index = currentIndex();
    // The index is invalid after a model reset; it then reads as 0.
    return index.isValid() ? index.column() : 0;
}

int DrawGrid::currentRow() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : 0;
}

void DrawGrid::setCurrentCell(int column, int row) {
    // Out-of-range values are clamped into the grid. ClearAndSelect makes this cell the only
    // selected one.
    const QModelIndex index = m_model->index(std::clamp(row, 0, rowCount() - 1),
                                             std::clamp(column, 0, columnCount() - 1));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QRect DrawGrid::selectedRange() const {
    const QItemSelection selection = selectionModel()->selection();
    QRect range;
    for (const QItemSelectionRange& r : selection)
        range |= QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom()));
    if (range.isEmpty()) range = QRect(currentColumn(), currentRow(), 1, 1);
    return range;
}

QRect DrawGrid::cellRect(int column, int row) const {
    return QRect(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column),
                 rowHeight(row));
}

// columnAt and rowAt give −1 past the last cell. A viewport edge beyond the cells is taken as the
// last column or row. An empty viewport, or no cell at the top-left corner, gives an empty
// rectangle.
QRect DrawGrid::visibleCells() const {
    const QRect area = viewport()->rect();
    int left = columnAt(area.left()), right = columnAt(area.right());
    int top = rowAt(area.top()), bottom = rowAt(area.bottom());
    if (left < 0) return {};
    if (top < 0) return {};
    if (right < 0) right = columnCount() - 1;
    if (bottom < 0) bottom = rowCount() - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool DrawGrid::viewportEvent(QEvent* event) {
    // A right click keeps the current cell and the selection for the context menu's commands.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            event->accept();
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void DrawGrid::mousePressEvent(QMouseEvent* event) {
    // Only a left press records a cell; any other button leaves it invalid, so the matching
    // release does nothing here.
    m_pressed =
        event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    QTableView::mousePressEvent(event);
}

void DrawGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before Qt's handler runs, so every release consumes the recorded press exactly once.
    const QModelIndex pressed = m_pressed;
    m_pressed = QModelIndex();
    QTableView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // Nothing happens unless a left press on a cell ends with a left release inside the viewport.
    if (event->button() != Qt::LeftButton || !pressed.isValid() || !viewport()->rect().contains(at))
        return;
    const QModelIndex released = indexAt(at);
    // A release on the pressed cell is left to Qt's clicked signal.
    if (!released.isValid() || released == pressed) return;
    // The drag has made it current already; a release that came without a move has not.
    if (currentIndex() != released)
        selectionModel()->setCurrentIndex(released, QItemSelectionModel::NoUpdate);
    emit releasedOverAnotherCell();
}

} // namespace library
