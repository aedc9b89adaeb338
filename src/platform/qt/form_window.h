// Inside the forms layer: a form's top-level window (its menu bar above,
// its client area below), placed at the bounds asked for within the frame
// the window manager gives it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "platform/application.h"
#include "platform/form.h"
#include "qt/client_area.h"
#include "qt/form_menu_bar.h"
#include "qt/frame_extents.h"

namespace platform {

/// The outer bounds moved inside the area, then shrunk to it where they are
/// larger; bounds that lie inside are kept as they are.
inline QRect FitOuterBounds(const QRect& outer, const QRect& area) {
  if (area.isEmpty() || area.contains(outer)) return outer;
  const QSize size = outer.size().boundedTo(area.size());
  const int x = std::clamp(outer.x(), area.left(), area.left() + area.width() - size.width());
  const int y = std::clamp(outer.y(), area.top(), area.top() + area.height() - size.height());
  return QRect(QPoint(x, y), size);
}

/// The top-level window: menu bar above, client area below.
class FormWindow final : public QWidget {
public:
  explicit FormWindow(TForm* form) : form_(form) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new FormMenuBar(this);
    layout->setMenuBar(menuBar_);
    client_ = new ClientArea(form, this);
    layout->addWidget(client_);
    setFocusProxy(client_);
    menuBar_->hide();  // until a menu is set
    client_->SetMenuKey([this] {
      if (menuBar_->isHidden()) return false;
      menuBar_->OperateFromKeyboard(client_);
      return true;
    });
    // Asked for as the window is made, the frame is known by the time the
    // window is first drawn on, which waits for it (Settle).
    AskForFrame(this);
  }

  ClientArea* Client() const { return client_; }
  FormMenuBar* MenuBar() const { return menuBar_; }

  /// Asks for outer bounds. A hidden window takes them when it is next
  /// needed (drawn on, measured or shown), so that it is sized once.
  void SetOuterBounds(const QRect& outer) {
    outer_ = outer;
    frameCorrected_ = false;
    placePending_ = true;
    if (isVisible()) Place();
  }

  /// Applies pending bounds and makes the client's surface, so that it can
  /// be drawn on or measured. The first surface of a hidden window is made
  /// inside the frame it will get (AwaitFrame): made before the manager's
  /// answer, it would be made again at the first showing, a second 2 MB
  /// image allocated, filled and copied on the way to the first paint.
  /// Later calls wait for nothing.
  void Settle() {
    if (!isVisible() && !client_->HasSurface()) AwaitFrame();
    if (placePending_) Place();
    client_->Surface();
  }

  /// Where the window is about to be shown: the frame it will get, and the
  /// window placed inside it.
  void SettleForShowing() {
    AwaitFrame();
    Settle();
  }

  /// The bounds given to the window: the ones asked for, fitted to the screen.
  QRect PlacedBounds() const { return placed_; }

  /// The frame's bounds on screen, as far as the frame is known.
  QRect FrameBounds() const { return geometry().marginsAdded(FrameMargins()); }

  /// Sizes the window for a client size, keeping its place.
  void SetClientSize(const QSize& client) {
    if (placePending_) Place();
    const QSize inner(client.width(), client.height() + MenuHeight(client.width()));
    resize(inner);
    const QMargins m = KnownMargins();
    placed_ = outer_ = QRect(placed_.topLeft(), inner.grownBy(m));
    if (!isVisible()) client_->PrepareSurface(client);
  }

  /// The client size the layout will give once the window is laid out.
  QSize ExpectedClientSize() const {
    return QSize(width(), std::max(height() - MenuHeight(width()), 0));
  }

  /// Puts focus back on the play area once a menu has closed: a menu bar
  /// left in keyboard navigation would otherwise swallow the next arrow key.
  void ReturnFocusSoon() {
    QTimer::singleShot(0, this, [this] {
      if (isActiveWindow() && !QApplication::activePopupWidget()) client_->setFocus(Qt::OtherFocusReason);
    });
  }

  /// Called once the window is shown. Where Qt draws the frame itself (a
  /// Wayland compositor that leaves frames to its clients), Qt knows it
  /// from here on, but not before: the window is sized inside it now, in
  /// the same turn of the event loop, so that its first frame on screen
  /// already has its outer size. Elsewhere the frame is looked out for.
  void StartFrameChecks() {
    if (!CheckFrame()) WhenFramed(this, [this] { return CheckFrame(); });
  }

protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    if (Application && Application->MainForm() == form_) Application->Terminate();
  }

  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) {
      auto* change = static_cast<QWindowStateChangeEvent*>(event);
      if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) client_->ExposeAll();
    }
    QWidget::changeEvent(event);
  }

private:
  /// The frame the window will get, waited for where the window manager
  /// announces it and has not yet answered (once), and the window to be
  /// placed inside it, if it was placed without it.
  void AwaitFrame() {
    if (announced_) return;
    announced_ = FrameBeforeShowing(this).value_or(QMargins());
    if (Believed(*announced_) != placedWith_) placePending_ = true;
  }

  /// The frame, where it leaves the window a usable client area inside the
  /// bounds it was given (FrameLeavesClient); else none.
  QMargins Believed(const QMargins& m) const { return FrameLeavesClient(m, placed_.size()) ? m : QMargins(); }

  QMargins FrameMargins() const { return isVisible() ? Believed(ShownFrameMargins(windowHandle())) : QMargins(); }

  /// The menu bar's height at a width, as the layout gives it.
  int MenuHeight(int width) const {
    if (menuBar_->isHidden()) return 0;
    const int forWidth = menuBar_->heightForWidth(std::max(width, menuBar_->minimumWidth()));
    return forWidth >= 0 ? forWidth : menuBar_->sizeHint().height();
  }

  /// The frame round the window: the real one once shown; before that, the
  /// one the window system or its manager announces, as far as it has
  /// (none where it is not known before showing).
  QMargins KnownMargins() {
    if (isVisible()) return FrameMargins();
    if (!announced_) announced_ = FrameKnownSoFar(this);
    return Believed(announced_.value_or(QMargins()));
  }

  /// Puts the frame at the bounds asked for, fitted to the available area
  /// of the screen they are on, and sizes the window inside the frame.
  /// Without a known frame the window is sized to the whole bounds, and
  /// CheckFrame corrects it once the window manager has framed it.
  void Place() {
    placePending_ = false;
    QScreen* screen = QGuiApplication::screenAt(outer_.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    placed_ = screen ? FitOuterBounds(outer_, screen->availableGeometry()) : outer_;
    const QMargins m = KnownMargins();
    placedWith_ = m;
    frameCorrected_ = false;
    const QSize inner = InsideFrame(placed_.size(), m);
    if (testAttribute(Qt::WA_WState_Created) && !isVisible()) {
      // A created window is placed by its client, inside the frame.
      setGeometry(QRect(placed_.topLeft() + QPoint(m.left(), m.top()), inner));
    } else {
      // Not yet created, or shown: the position is the frame's.
      move(placed_.topLeft());
      resize(inner);
    }
    if (!isVisible()) client_->PrepareSurface(ExpectedClientSize());
  }

  /// Whether the frame is the one announced before showing; scaled, the
  /// two may be rounded a pixel apart.
  bool AsAnnounced(const QMargins& m) const {
    if (!announced_ || announced_->isNull()) return false;
    const int slack = devicePixelRatio() == 1.0 ? 0 : 1;
    const QMargins d = m - *announced_;
    return std::max({std::abs(d.left()), std::abs(d.top()), std::abs(d.right()), std::abs(d.bottom())}) <= slack;
  }

  // Once the window manager has framed the window, the frame is known:
  // correct the size so that the outer size is the one placed, and put the
  // frame at its place. Nothing changes where the frame was announced.
  // True once there is nothing more to look for.
  bool CheckFrame() {
    if (frameCorrected_ || !isVisible()) return true;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return true;
    const QMargins m = FrameMargins();
    if (m.isNull()) return false;
    frameCorrected_ = true;
    if (AsAnnounced(m)) return true;
    // The client's own bounds inside the frame just learnt. (A move by the
    // frame's corner would go by the widget's own idea of its frame, which
    // lags behind on a busy machine: the window was then sized and left
    // where it was.)
    const QRect client(placed_.topLeft() + QPoint(m.left(), m.top()), InsideFrame(placed_.size(), m));
    if (geometry() != client) setGeometry(client);
    return true;
  }

  TForm* form_;
  FormMenuBar* menuBar_;
  ClientArea* client_;
  QRect outer_;                        // asked for
  QRect placed_;                       // given: fitted to the screen
  std::optional<QMargins> announced_;  // the frame known before showing
  QMargins placedWith_;                // the frame the window was last placed in
  bool placePending_ = false;
  bool frameCorrected_ = false;
};

}  // namespace platform
