/*
 * Draws each tool's icon at run time on a transparent 24 by 24 pixmap and wraps it in an icon. The
 * painter is set up once before the switch, with antialiasing and a 1.5 wide dark ink pen, so each
 * case only changes the pen or brush it needs and draws its shapes in the 24 by 24 coordinates.
 */
#include "app/tool_icons_qt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {

QIcon toolIcon(project::Tool tool) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Ink draws the outlines and paint the coloured part, in every case.
    const QColor ink(40, 40, 40), paint(40, 110, 220);
    p.setPen(QPen(ink, 1.5));
    switch (tool) {
    case project::Tool::Brush: // a round brush tip on a handle
        p.drawLine(QPointF(20, 3), QPointF(10, 13));
        p.setBrush(paint);
        p.drawEllipse(QPointF(7.5, 16.5), 5, 5);
        break;
    case project::Tool::Fill: { // a tilted bucket pouring a drop
        QPainterPath bucket;
        bucket.moveTo(4, 10);
        bucket.lineTo(12, 3);
        bucket.lineTo(20, 11);
        bucket.lineTo(12, 19);
        bucket.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(bucket);
        p.setBrush(paint);
        p.drawEllipse(QPointF(20, 18), 2.5, 3.5);
        break;
    }
    case project::Tool::Wand: { // a stick with a star at its tip
        p.setPen(QPen(ink, 2.5));
        p.drawLine(QPointF(3, 21), QPointF(13, 11));
        p.setPen(QPen(paint, 1.5));
        const QPointF c(17, 7);
        // An even i draws the horizontal stroke from (12, 7) to (22, 7) and an odd i the vertical
        // one from (17, 2) to (17, 12), crossing at the star's centre.
        for (int i = 0; i < 4; ++i) {
            const QPointF d = i % 2 ? QPointF(0, 5) : QPointF(5, 0);
            p.drawLine(c - d, c + d);
        }
        // The two diagonals reach 3 along each axis, shorter than the 5 of the cross.
        p.drawLine(c - QPointF(3, 3), c + QPointF(3, 3));
        p.drawLine(c - QPointF(3, -3), c + QPointF(3, -3));
        break;
    }
    case project::Tool::Polygon: { // an outline with corner marks
        const QPointF corners[] = {{4, 18}, {7, 5}, {19, 3}, {13, 11}, {20, 20}};
        // The same blue as paint at alpha 90 of 255, so the fill is translucent and the outline
        // stays visible.
        p.setBrush(QColor(40, 110, 220, 90));
        p.drawPolygon(corners, 5);
        p.setBrush(ink);
        // Each corner gets a 3 by 3 square centred on it: (4, 18) gives the square from (2.5,
        // 16.5).
        for (const QPointF& c : corners)
            p.drawRect(QRectF(c.x() - 1.5, c.y() - 1.5, 3, 3));
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace app
