// The floor for start-up: a Qt 6 program that only opens one empty window
// of the game's size. With TORPEDO_REPORT_FIRST_PAINT=1 it writes the same
// monotonic timestamp as the game at the end of its first paint.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

class EmptyWindow final : public QWidget {
protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0x00, 0x00, 0x99));
    painter.end();
    if (reported_ || qEnvironmentVariableIntValue("TORPEDO_REPORT_FIRST_PAINT") != 1) return;
    reported_ = true;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "first-paint-monotonic-ns %lld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
  }

private:
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  EmptyWindow window;
  window.setGeometry(692, 279, 862, 661);
  window.show();
  return QApplication::exec();
}
