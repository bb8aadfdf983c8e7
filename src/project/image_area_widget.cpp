/*
 * Draws the picture raster scaled by the zoom, repaints only requested widget rectangles, and
 * turns mouse, key and Ctrl+wheel input into signals in picture pixel coordinates. The pointer's
 * pixel and visibility drive two overlays, the brush outline and the rubber band of an open
 * polygon; each change repaints the overlay's old and new rectangles, so outlineRect and
 * rubberBandRect must cover everything paintEvent draws for them. paintPicture samples the raster
 * by nearest neighbour into a reused 32-bit buffer, and the polygon and then the outline are drawn
 * over it.
 */
#include "project/image_area_widget.h"

#include "project/zoom.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace project {

ImageArea::ImageArea(QWidget* parent) : QWidget(parent) {
    setObjectName("Image1");
    // Move events arrive without a button held, so the brush outline follows the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus); // keys close and edit the polygon
    // paintEvent covers every dirty pixel, with the picture or the window colour, so Qt need not
    // clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageArea::setRaster(const common::Raster* raster) {
    m_raster = raster;
    updateSize();
    update();
}

void ImageArea::setZoom(double zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // An unchanged zoom skips the resize and full repaint.
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    updateSize();
    update();
}

void ImageArea::updateSize() {
    const bool empty = !m_raster || m_raster->isEmpty();
    setFixedSize(empty ? QSize(0, 0)
                       : QSize(scaledLength(m_raster->width(), m_zoom),
                               scaledLength(m_raster->height(), m_zoom)));
}

QPoint ImageArea::pictureOf(QPointF p) const {
    // floor, not truncation: a point at x = -0.5 maps to pixel -1, so positions left of or above
    // the picture stay outside it.
    return {int(std::floor(p.x() / m_zoom)), int(std::floor(p.y() / m_zoom))};
}

QRect ImageArea::widgetRectOf(const common::PixelRect& rect) const {
    if (rect.isEmpty()) return {};
    // One pixel more on each side: screen pixels sample the picture at their centres.
    const int left = int(std::floor(rect.x * m_zoom)) - 1;
    const int top = int(std::floor(rect.y * m_zoom)) - 1;
    // Example zoom 2, rect x 3, w 2: left = 6 - 1 = 5, right = 10 + 1 = 11, giving widget columns
    // 5 through 10 before clipping.
    const int right = int(std::ceil((double(rect.x) + rect.w) * m_zoom)) + 1;
    const int bottom = int(std::ceil((double(rect.y) + rect.h) * m_zoom)) + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(this->rect());
}

void ImageArea::repaintRect(const common::PixelRect& rect) {
    const QRect r = widgetRectOf(rect);
    if (!r.isEmpty()) update(r);
}

void ImageArea::setBrushWidth(int width) {
    if (width == m_brushWidth) return;
    // The old rectangle is taken before the width changes so the previous outline is erased while
    // the new one is drawn.
    const QRect old = outlineRect();
    m_brushWidth = std::max(0, width);
    update(old.united(outlineRect()));
}

QRect ImageArea::outlineRect() const {
    if (!m_pointerShown || m_brushWidth <= 0) return {};
    // Odd widths centre on the pixel, even ones on its top left corner (as the pen paints).
    const double offset = m_brushWidth % 2 ? 0.5 : 0.0;
    const QPointF centre((m_pointer.x() + offset) * m_zoom, (m_pointer.y() + offset) * m_zoom);
    // Example width 3, zoom 1, pointer (10, 10): centre (10.5, 10.5), r = 1.5, so the circle
    // shows; width 2 at zoom 1 gives r = 1 and no outline.
    const double r = m_brushWidth * m_zoom / 2;
    if (r < 1.5) return {}; // smaller than the pointer itself
    // The two-pixel margin covers the pen; paintEvent takes it back off to get the circle.
    return QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r)
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

void ImageArea::movePointer(QPoint pixel, bool shown) {
    if (pixel == m_pointer && shown == m_pointerShown) return;
    // Both overlays depend on the pointer, so the old and new rectangles of both are repainted to
    // erase the previous drawing.
    const QRect old = outlineRect().united(rubberBandRect());
    m_pointer = pixel;
    m_pointerShown = shown;
    const QRect now = outlineRect().united(rubberBandRect());
    if (!old.isEmpty()) update(old);
    if (!now.isEmpty()) update(now);
}

void ImageArea::setOutlineColor(common::Rgb color) {
    if (color == m_outlineColor) return;
    m_outlineColor = color;
    // The colour is used only for the polygon, so nothing repaints without an open one.
    if (m_tools && m_tools->polygonOpen()) update();
}

QPointF ImageArea::centreOf(PixelPoint p) const {
    return {(p.x + 0.5) * m_zoom, (p.y + 0.5) * m_zoom};
}

QRect ImageArea::rubberBandRect() const {
    if (!m_tools || !m_tools->polygonOpen() || !m_pointerShown) return {};
    // corners().back() needs at least one corner whenever polygonOpen() is true.
    const QPointF a = centreOf(m_tools->corners().back());
    const QPointF b = centreOf({m_pointer.x(), m_pointer.y()});
    return QRectF(a, b).normalized().toAlignedRect().adjusted(-2, -2, 2, 2);
}

void ImageArea::paintPolygon(QPainter& painter) {
    const std::vector<PixelPoint>& corners = m_tools->corners();
    QPolygonF line;
    for (const PixelPoint& c : corners)
        line << centreOf(c);
    // The pointer's pixel ends the polyline as the rubber band line.
    if (m_pointerShown) line << centreOf({m_pointer.x(), m_pointer.y()});
    // Without antialiasing the one-pixel lines stay one screen pixel wide.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgb(m_outlineColor), 1));
    painter.drawPolyline(line);
    // Each corner gets a small square, so single corners and short edges show too.
    for (const PixelPoint& c : corners) {
        const QPointF p = centreOf(c);
        painter.drawRect(QRectF(p.x() - 2, p.y() - 2, 4, 4));
    }
}

void ImageArea::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (!m_raster || m_raster->isEmpty()) {
        // No picture: fill with the window colour, since the opaque paint attribute leaves the
        // background to this method.
        painter.fillRect(dirty, palette().window());
        return;
    }
    const QRect part = dirty.intersected(rect());
    if (!part.isEmpty()) paintPicture(painter, part);
    // Order matters: picture first, then polygon, then the outline on top.
    if (m_tools && m_tools->polygonOpen()) paintPolygon(painter);
    if (const QRect outline = outlineRect(); outline.intersects(dirty)) {
        const QRectF circle = QRectF(outline).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(Qt::black, 1));
        // Solid black under white dashes keeps the circle visible over light and dark pixels
        // alike.
        painter.drawEllipse(circle);
        QPen dashes(Qt::white, 1, Qt::DashLine);
        painter.setPen(dashes);
        painter.drawEllipse(circle);
    }
}

void ImageArea::paintPicture(QPainter& painter, const QRect& part) {
    // Nearest picture pixel of every screen pixel's centre, written as 32-bit pixels.
    if (m_buffer.width() < part.width() || m_buffer.height() < part.height())
        m_buffer = QImage(std::max(m_buffer.width(), part.width()),
                          std::max(m_buffer.height(), part.height()), QImage::Format_RGB32);
    const int w = m_raster->width(), h = m_raster->height();
    m_columnOffset.resize(std::size_t(part.width()));
    for (int i = 0; i < part.width(); ++i) {
        // Screen column centre over zoom, truncated: zoom 2, part.x 5, i 0 gives 5.5 / 2 = 2.75,
        // picture column 2, offset 6. The min keeps rounding from passing the last column.
        const int sx = std::min(int((part.x() + i + 0.5) / m_zoom), w - 1);
        m_columnOffset[std::size_t(i)] = 3 * sx;
    }
    // -1 matches no picture row, so the first line is always sampled and the copy never reads line
    // j - 1 = -1.
    int lastRow = -1;
    for (int j = 0; j < part.height(); ++j) {
        auto* out = reinterpret_cast<std::uint32_t*>(m_buffer.scanLine(j));
        const int sy = std::min(int((part.y() + j + 0.5) / m_zoom), h - 1);
        if (sy == lastRow) { // the same picture row again: copy the line above
            std::copy_n(reinterpret_cast<const std::uint32_t*>(m_buffer.constScanLine(j - 1)),
                        part.width(), out);
            continue;
        }
        lastRow = sy;
        const std::uint8_t* in = m_raster->row(sy);
        for (int i = 0; i < part.width(); ++i) {
            const std::uint8_t* p = in + m_columnOffset[std::size_t(i)];
            // Opaque alpha with the three bytes as red, green and blue, the 0xffRRGGBB layout of
            // Format_RGB32.
            out[i] = 0xff000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        }
    }
    // Only the top-left part.width() by part.height() of the possibly larger buffer is drawn.
    painter.drawImage(part.topLeft(), m_buffer, QRect(0, 0, part.width(), part.height()));
}

void ImageArea::mousePressEvent(QMouseEvent* event) {
    const QPoint p = pictureOf(event->position());
    emit mousePressed(p.x(), p.y(), event->button());
}

void ImageArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = pictureOf(event->position());
    // Each move shows the pointer overlays at the new pixel before the signal goes out.
    movePointer(p, true);
    emit mouseMoved(p.x(), p.y(), event->buttons());
}

void ImageArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = pictureOf(event->position());
    emit mouseReleased(p.x(), p.y(), event->button());
}

void ImageArea::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = pictureOf(event->position());
    emit mouseDoubleClicked(p.x(), p.y(), event->button());
}

void ImageArea::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        // These four keys are taken and accepted here; any other key goes to QWidget, so parent
        // widgets and shortcuts still see it.
        emit keyPressed(event->key());
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ImageArea::leaveEvent(QEvent* event) {
    // The pointer keeps its last pixel but is hidden, which repaints away its overlays.
    movePointer(m_pointer, false);
    emit mouseLeft();
    QWidget::leaveEvent(event);
}

void ImageArea::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore(); // plain wheel scrolls the area around
        return;
    }
    // High-resolution wheels send fractions of a notch; the remainder keeps them until they add
    // up. Deltas 40, 40, 40 give one step on the third event; the division truncates toward zero,
    // so -50 stays waiting.
    m_wheelRemainder += event->angleDelta().y();
    const int steps = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder -= steps * QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) emit zoomWheel(steps, event->position());
    // Ctrl + wheel is accepted even without a full step, so it never scrolls as well.
    event->accept();
}

} // namespace project
