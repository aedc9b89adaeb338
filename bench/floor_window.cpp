// The floors the game is measured against: Qt 6 programs that do the least
// the game's window has to do. With TORPEDO_BENCH_REPORT_FIRST_PAINT=1 they write
// the same monotonic timestamp as the game at the end of their first paint.
//
//   floor_window                     one dark-blue window of the game's size
//   floor_window --menu              the same with the game's menu bar and
//                                    its drop-downs above the dark blue
//   floor_window --menu --sprites    and two timers moving two sprite-sized
//                                    rectangles with update(rect), as a round
//                                    with a torpedo in flight does
//
// With --sprites, keys drive it as they drive the game: nothing moves at
// first; Enter starts a new crossing (the whole area repainted, a new ship period of 15 to 44 ms and
// height), Up sends the torpedo off from the bottom middle again.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QColor kSea(0x00, 0x00, 0x99);

class EmptyWindow final : public QWidget {
public:
  explicit EmptyWindow(bool sprites) {
    if (!sprites) return;
    setFocusPolicy(Qt::StrongFocus);
    connect(&torpedoTimer_, &QTimer::timeout, this, [this] { Step(torpedo_, 0, -2); });
    connect(&shipTimer_, &QTimer::timeout, this, [this] {
      Step(ship_, -2, 0);
      if (ship_.right() < -80) Move(ship_, width() * 5 / 4 - ship_.x(), 0);
    });
    torpedoTimer_.setInterval(10);
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return) {
      NewCrossing();
      update();
    } else if (event->key() == Qt::Key_Up) {
      update(torpedo_);
      torpedo_ = QRect(width() / 2 - 10, height() - 60, 20, 20);
      update(torpedo_);
      torpedoTimer_.start();
    }
  }

  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), kSea);
    if (shipTimer_.isActive()) painter.fillRect(ship_.intersected(event->rect()), QColor(0x99, 0x99, 0x99));
    if (torpedoTimer_.isActive()) painter.fillRect(torpedo_.intersected(event->rect()), QColor(0xff, 0xcc, 0x00));
    painter.end();
    if (reported_ || qEnvironmentVariableIntValue("TORPEDO_BENCH_REPORT_FIRST_PAINT") != 1) return;
    reported_ = true;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "first-paint-monotonic-ns %lld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
  }

private:
  void NewCrossing() {
    ship_ = QRect(width() + Random(100), 5 + Random(300), 78, 32);
    shipTimer_.start(15 + Random(30));
  }
  void Step(QRect& sprite, int dx, int dy) {
    const QRect old = sprite;
    sprite.translate(dx, dy);
    update(old.united(sprite));
  }
  void Move(QRect& sprite, int dx, int dy) {
    update(sprite);
    sprite.translate(dx, dy);
    update(sprite);
  }
  int Random(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

  bool reported_ = false;
  std::mt19937 engine_{std::random_device{}()};
  QTimer torpedoTimer_;
  QTimer shipTimer_;
  QRect torpedo_;
  QRect ship_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool sprites = argc > 2 && std::strcmp(argv[2], "--sprites") == 0;
  if (argc < 2 || std::strcmp(argv[1], "--menu") != 0) {
    EmptyWindow window(false);
    window.setGeometry(692, 279, 862, 661);
    window.show();
    return QApplication::exec();
  }
  QWidget frame;
  auto* layout = new QVBoxLayout(&frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QMenuBar(&frame);
  layout->setMenuBar(bar);
  QMenu* actions = bar->addMenu(QString::fromUtf8("Действия:"));
  actions->addAction(QString::fromUtf8("Очиститка + Старт"));
  actions->addAction(QString::fromUtf8("Торпеда"));
  QMenu* settings = bar->addMenu(QString::fromUtf8("Настройка"));
  settings->addAction(QStringLiteral("&Pen.Width"));
  settings->addAction(QStringLiteral("P&en.Color"));
  bar->addAction(QString::fromUtf8("Выход"));
  auto* area = new EmptyWindow(sprites);
  layout->addWidget(area);
  area->setFocus();
  frame.setGeometry(692, 279, 862, 661);
  frame.show();
  return QApplication::exec();
}
