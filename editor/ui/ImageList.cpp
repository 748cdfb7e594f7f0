/*
 * Paints the tree's state images in code: a fully transparent 16 x 16 pixmap, and a red circular
 * arrow drawn over the same transparent base. TImageList keeps both images as pixmaps and, in the
 * same order, as icons, so an index picks matching entries in both lists.
 */
#include "ImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <numbers>

namespace {

QPixmap TransparentImage() {
  QPixmap image(kStateImageSize, kStateImageSize);
  image.fill(Qt::transparent);
  return image;
}

QPointF OnCircle(QPointF centre, double radius, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  // Qt's y axis points down, so the sine term is negated: 90 degrees gives the point one radius
  // above the centre, as arcMoveTo measures angles.
  return centre + QPointF(radius * std::cos(radians), -radius * std::sin(radians));
}

}  // namespace

QPixmap PaintModifiedMarker() {
  QPixmap image = TransparentImage();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  const QPointF centre(8.0, 8.5);
  const double radius = 5.0;
  // The arc runs clockwise from the top-left round to the left, leaving a gap where the head sits.
  const double startDegrees = 110.0;
  const double spanDegrees = -280.0;
  // 110 - 280 = -170 degrees, just below the leftmost point of the circle.
  const double endDegrees = startDegrees + spanDegrees;

  QPainterPath arc;
  arc.arcMoveTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                startDegrees);
  arc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startDegrees,
            spanDegrees);
  painter.setPen(QPen(QColor(200, 0, 0), 2.2, Qt::SolidLine, Qt::FlatCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(arc);

  // The head points along the clockwise direction of travel at the arc's end.
  const double radians = endDegrees * std::numbers::pi / 180.0;
  // At -170 degrees, along is about (-0.17, -0.98), which points up on screen, the clockwise
  // tangent there; outward is about (-0.98, 0.17), away from the centre.
  const QPointF along(std::sin(radians), std::cos(radians));
  const QPointF outward(std::cos(radians), -std::sin(radians));
  const QPointF end = OnCircle(centre, radius, endDegrees);
  // The tip lies 3.2 ahead of the arc's end, and the two base corners lie 3.3 to either side of
  // the arc and 1.2 behind the end, so the triangle straddles the arc.
  const QPolygonF head{end + along * 3.2, end + outward * 3.3 - along * 1.2,
                       end - outward * 3.3 - along * 1.2};
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 0, 0));
  painter.drawPolygon(head);
  return image;
}

TImageList::TImageList() {
  images_ = {TransparentImage(), PaintModifiedMarker()};
  // The icons are built from images_ in order, so Icon(i) shows Image(i).
  for (const QPixmap& image : images_) icons_.append(QIcon(image));
}
