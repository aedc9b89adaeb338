// Draws the game's three sprites and writes them as 24-bit BMP files on the
// play area's dark blue: krug.bmp (torpedo), korabl.bmp (ship) and
// bumm.bmp (explosion). Run: make_sprites <output folder>.
//
// The torpedo keeps a border of background at least 2 pixels wide on every
// side: it moves 2 pixels a step without being erased, so that border wipes
// its own trail.
#include <cmath>
#include <cstdio>
#include <numbers>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor kBackground(0x00, 0x00, 0x99);

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kBackground);
  return image;
}

QImage Torpedo() {
  QImage image = Canvas(20, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shine(QPointF(8, 8), 8);
  shine.setColorAt(0, QColor(255, 250, 210));
  shine.setColorAt(0.5, QColor(250, 200, 60));
  shine.setColorAt(1, QColor(190, 110, 20));
  p.setPen(QPen(QColor(120, 60, 10), 1));
  p.setBrush(shine);
  p.drawEllipse(QRectF(3, 3, 14, 14));  // stays inside x, y = 2..17
  return image;
}

// The ship is at most 80 pixels wide: it re-enters on the right once its
// left edge is more than 80 pixels beyond the left edge of the window, and
// its last image there must lie wholly outside the window.
QImage Ship() {
  QImage image = Canvas(78, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Hull, bow to the left (the ship sails right to left).
  QPainterPath hull;
  hull.moveTo(2, 19);
  hull.lineTo(76, 19);
  hull.lineTo(71, 29);
  hull.lineTo(10, 29);
  hull.closeSubpath();
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.setBrush(QColor(110, 115, 125));
  p.drawPath(hull);
  p.fillRect(QRectF(9, 25, 62, 2), QColor(170, 40, 40));  // waterline
  // Superstructure and bridge windows.
  p.setBrush(QColor(200, 200, 205));
  p.drawRect(QRectF(26, 10, 29, 9));
  p.drawRect(QRectF(33, 4, 14, 6));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 80, 140));
  for (int x = 35; x < 45; x += 4) p.drawRect(QRectF(x, 6, 2, 2));
  // Funnel and mast.
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(QRectF(57, 6, 6, 13));
  p.setBrush(QColor(200, 60, 40));
  p.drawRect(QRectF(57, 6, 6, 3));
  p.setPen(QPen(QColor(230, 230, 230), 1));
  p.drawLine(QPointF(20, 19), QPointF(20, 3));
  p.drawLine(QPointF(16, 7), QPointF(24, 7));
  // Portholes.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 230, 150));
  for (int x = 15; x < 70; x += 8) p.drawEllipse(QPointF(x, 22.5), 1.4, 1.4);
  return image;
}

QImage Blast() {
  QImage image = Canvas(130, 100);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(65, 50);
  auto star = [&](double outer, double inner, int points, double turn, const QColor& colour) {
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
      const double r = (i % 2 == 0) ? outer * (0.8 + 0.2 * std::sin(i * 2.3)) : inner;
      const double a = turn + i * std::numbers::pi / points;
      const QPointF pt(centre.x() + r * std::cos(a) * 1.25, centre.y() + r * std::sin(a));
      if (i == 0)
        path.moveTo(pt);
      else
        path.lineTo(pt);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
  };
  star(48, 26, 11, 0.1, QColor(200, 30, 20));
  star(38, 20, 9, 0.4, QColor(245, 120, 20));
  star(26, 14, 8, 0.0, QColor(255, 210, 40));
  QRadialGradient core(centre, 14);
  core.setColorAt(0, QColor(255, 255, 240));
  core.setColorAt(1, QColor(255, 230, 90));
  p.setBrush(core);
  p.drawEllipse(centre, 14, 11);
  return image;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  const QString path = folder + QLatin1Char('/') + QLatin1String(name);
  if (!image.save(path, "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool ok = Save(Torpedo(), folder, "krug.bmp") && Save(Ship(), folder, "korabl.bmp") &&
                  Save(Blast(), folder, "bumm.bmp");
  return ok ? 0 : 1;
}
