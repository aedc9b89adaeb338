// The floor for start-up: a Qt 6 program that only opens one empty window
// of the game's size. With TORPEDO_REPORT_FIRST_PAINT=1 it writes the same
// monotonic timestamp as the game at the end of its first paint.
//
//   floor_window [--menu]
//
// --menu adds a menu bar with the game's three entries above the empty
// area, to tell what the menu bar itself costs.
#include <chrono>
#include <cstdio>

#include <cstring>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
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
  if (argc < 2 || std::strcmp(argv[1], "--menu") != 0) {
    EmptyWindow window;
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
  layout->addWidget(new EmptyWindow);
  frame.setGeometry(692, 279, 862, 661);
  frame.show();
  return QApplication::exec();
}
