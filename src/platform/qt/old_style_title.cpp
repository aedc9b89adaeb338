#include "qt/old_style_title.h"

#include <algorithm>

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

/// Writes the window's WM_NAME from its title, where that is not ASCII
/// alone (which Qt writes right in every locale). Xlib's conversion from
/// UTF-8 does not depend on the locale.
void WriteOldStyleTitle(Display* display, const QWidget* widget) {
  const QWindow* window = widget->windowHandle();
  if (!window) return;
  QByteArray title = window->title().toUtf8();
  if (std::all_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return;
  char* list[] = {title.data()};
  XTextProperty property{};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &property) != Success) return;
  XSetWMName(display, static_cast<Window>(window->winId()), &property);
  XFree(property.value);
  XFlush(display);
}

/// Sees each top-level widget shown and each title changed, after Qt has
/// written the window's title for it.
class OldStyleTitles final : public QObject {
public:
  explicit OldStyleTitles(Display* display) : QObject(qApp), display_(display) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::WindowTitleChange) {
      if (watched->isWidgetType()) {
        const auto* widget = static_cast<const QWidget*>(watched);
        if (widget->isWindow() && widget->testAttribute(Qt::WA_WState_Created)) WriteOldStyleTitle(display_, widget);
      }
    }
    return false;
  }

private:
  Display* display_;
};

}  // namespace

void KeepOldStyleTitles() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return;
  qApp->installEventFilter(new OldStyleTitles(display));
}

}  // namespace platform
