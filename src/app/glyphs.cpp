#include "app/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace lumeno {

namespace {

void drawGlyph(QPainter& p, const QString& name, int s) {
  const QColor ink(40, 60, 110);
  const QColor fill(200, 215, 240);
  p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  const qreal u = s / 20.0;
  auto R = [u](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * u, y * u, w * u, h * u); };
  auto P = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
  if (name == "Print") {
    p.drawRect(R(5, 2, 10, 6));
    p.drawRect(R(2, 8, 16, 7));
    p.setBrush(Qt::white);
    p.drawRect(R(5, 12, 10, 6));
  } else if (name == "Edit") {
    p.save();
    p.translate(P(10, 10));
    p.rotate(45);
    p.drawRect(QRectF(-2 * u, -8 * u, 4 * u, 13 * u));
    p.drawPolygon(QPolygonF({QPointF(-2 * u, 5 * u), QPointF(2 * u, 5 * u), QPointF(0, 8 * u)}));
    p.restore();
  } else if (name == "Refresh") {
    p.setBrush(Qt::NoBrush);
    p.drawArc(R(3, 3, 14, 14), 60 * 16, 280 * 16);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({P(13, 1), P(17, 5), P(12, 6)}));
  } else if (name == "Clear") {
    p.setPen(QPen(QColor(170, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(P(4, 4), P(16, 16));
    p.drawLine(P(16, 4), P(4, 16));
  } else if (name == "Fullscrn") {
    p.drawRect(R(2, 3, 16, 13));
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({P(4, 5), P(9, 5), P(4, 10)}));
    p.drawPolygon(QPolygonF({P(16, 14), P(11, 14), P(16, 9)}));
  } else if (name == "Recent") {
    p.setBrush(Qt::white);
    p.drawEllipse(R(2, 2, 16, 16));
    p.drawLine(P(10, 10), P(10, 5));
    p.drawLine(P(10, 10), P(14, 12));
  } else if (name == "Tile") {
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) p.drawRect(R(2 + x * 8.5, 2 + y * 8.5, 7, 7));
  } else if (name == "Hex") {
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(9 * u));
    p.setFont(f);
    p.drawRect(R(1, 3, 18, 14));
    p.drawText(R(1, 3, 18, 14), Qt::AlignCenter, QStringLiteral("0F"));
  } else if (name == "Desktop") {
    p.drawRect(R(2, 3, 16, 11));
    p.drawLine(P(10, 14), P(10, 17));
    p.drawLine(P(6, 17), P(14, 17));
  } else if (name == "Capture") {
    p.drawRoundedRect(R(2, 6, 16, 11), 2 * u, 2 * u);
    p.drawRect(R(6, 3, 6, 3));
    p.setBrush(Qt::white);
    p.drawEllipse(R(7, 8, 7, 7));
  } else if (name == "Loupe") {
    p.setBrush(Qt::white);
    p.drawEllipse(R(2, 2, 11, 11));
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(P(12, 12), P(17, 17));
  } else if (name == "Convert") {
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({P(2, 5), P(13, 5), P(13, 2), P(18, 7), P(13, 12), P(13, 9), P(2, 9)}));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({P(18, 11), P(7, 11), P(7, 8), P(2, 13), P(7, 18), P(7, 15), P(18, 15)}));
  } else if (name == "Show") {
    p.drawRect(R(2, 3, 16, 12));
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({P(8, 6), P(14, 9), P(8, 12)}));
  } else if (name == "Options") {
    p.setBrush(fill);
    QPainterPath gear;
    for (int i = 0; i < 8; ++i) {
      const qreal a = qDegreesToRadians(i * 45.0);
      const QPointF c = P(10, 10) + QPointF(qCos(a), qSin(a)) * 7 * u;
      gear.addEllipse(c, 2 * u, 2 * u);
    }
    gear.addEllipse(P(10, 10), 6 * u, 6 * u);
    p.drawPath(gear.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(P(10, 10), 2.5 * u, 2.5 * u);
  } else if (name == "Help" || name == "About") {
    p.setBrush(name == "Help" ? QColor(255, 240, 170) : fill);
    p.drawEllipse(R(2, 2, 16, 16));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(12 * u));
    p.setFont(f);
    p.drawText(R(2, 2, 16, 16), Qt::AlignCenter, name == "Help" ? QStringLiteral("?") : QStringLiteral("i"));
  } else {
    p.drawRect(R(3, 3, 14, 14));
  }
}

}  // namespace

QIcon ToolbarGlyph(const QString& name, int size) {
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap(int(size * ratio), int(size * ratio));
    pixmap.fill(Qt::transparent);
    {
      QPainter p(&pixmap);
      p.setRenderHint(QPainter::Antialiasing);
      drawGlyph(p, name, int(size * ratio));
    }
    pixmap.setDevicePixelRatio(ratio);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace lumeno
