// A window whose pixels go to the compositor on the client area's own
// Wayland surface, changed in steps that each find the other buffer behind:
// on green, a black square drawn, then wiped, then two red squares drawn elsewhere,
// each step shown once the compositor has taken the last. A buffer brought
// up to date with only the newest damage still holds the black square
// when it is shown again. Prints "shown" when the last step is on its way;
// exits 77 where the surface is not used (X11, or a Qt that copies only
// what changed).
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "qt/own_surface.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::unique_ptr<platform::OwnSurface> surface = platform::OwnSurface::Make();
  if (!surface->Used()) {
    std::puts("the client area's own surface is not used here");
    return 77;
  }
  QWidget window;
  window.setWindowTitle(QStringLiteral("own-surface-probe"));
  window.setFixedSize(240, 160);
  QImage image(240, 160, QImage::Format_RGB32);
  image.fill(Qt::green);
  auto fill = [&](const QRect& r, Qt::GlobalColor colour) {
    QPainter(&image).fillRect(r, colour);
    return QRegion(r);
  };
  const std::vector<std::function<QRegion()>> steps = {
      [&] { return fill(image.rect(), Qt::green); },
      [&] { return fill(QRect(20, 20, 40, 40), Qt::black); },
      [&] { return fill(QRect(20, 20, 40, 40), Qt::green); },
      [&] { return fill(QRect(180, 100, 20, 20), Qt::red); },
      [&] { return fill(QRect(100, 100, 20, 20), Qt::red); },
  };
  std::size_t next = 0;
  QTimer step;
  step.setInterval(150);
  QObject::connect(&step, &QTimer::timeout, [&] {
    if (next == steps.size()) return;
    // Each step waits for the compositor's call after the last, so that the
    // buffer shown last is still the compositor's when the next is chosen.
    if (!surface->WhenReady([] {})) return;
    if (!surface->Show(window.windowHandle(), QPoint(0, 0), image, steps[next]())) {
      std::puts("the surface could not show the image");
      std::fflush(stdout);
      QApplication::exit(1);
      return;
    }
    // A new subsurface appears with its parent's next commit: the window
    // repaints once, as the game's window does after the paint that made it.
    if (next == 0) window.update();
    if (++next == steps.size()) {
      std::puts("shown");
      std::fflush(stdout);
    }
  });
  window.show();
  step.start();
  return QApplication::exec();
}
