#include "qt/form_window.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/application.h"
#include "qt/frame_extents.h"

namespace platform {

QRect FitOuterBounds(const QRect& outer, const QRect& area) {
  if (area.isEmpty() || area.contains(outer)) return outer;
  const QSize size = outer.size().boundedTo(area.size());
  const int x = std::clamp(outer.x(), area.left(), area.left() + area.width() - size.width());
  const int y = std::clamp(outer.y(), area.top(), area.top() + area.height() - size.height());
  return QRect(QPoint(x, y), size);
}

FormWindow::FormWindow(TForm* form) : form_(form) {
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
  // window is first drawn on, which waits for it (WaitForFrame).
  AskForFrame(this);
}

void FormWindow::SetOuterBounds(const QRect& outer) {
  outer_ = outer;
  frameCorrected_ = false;
  placePending_ = true;
  if (isVisible()) Place();
}

void FormWindow::PlaceAndMakeSurface() {
  if (placePending_) Place();
  client_->Surface();
}

void FormWindow::WaitForFrame() {
  if (announced_) return;
  announced_ = FrameBeforeShowing(this).value_or(QMargins());
  if (Believed(*announced_) != placedWith_) placePending_ = true;
}

void FormWindow::SetClientSize(const QSize& client) {
  if (placePending_) Place();
  const QSize inner(client.width(), client.height() + MenuHeight(client.width()));
  resize(inner);
  const QMargins m = KnownMargins();
  placed_ = outer_ = QRect(placed_.topLeft(), inner.grownBy(m));
  if (!isVisible()) client_->PrepareSurface(client);
}

QSize FormWindow::ExpectedClientSize() const {
  return QSize(width(), std::max(height() - MenuHeight(width()), 0));
}

void FormWindow::ReturnFocusSoon() {
  QTimer::singleShot(0, this, [this] {
    if (isActiveWindow() && !QApplication::activePopupWidget()) client_->setFocus(Qt::OtherFocusReason);
  });
}

void FormWindow::StartFrameChecks() {
  if (!CorrectForFrame()) WhenFramed(this, [this] { return CorrectForFrame(); });
}

void FormWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (Application && Application->MainForm() == form_) Application->Terminate();
}

void FormWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) client_->ExposeAll();
  }
  QWidget::changeEvent(event);
}

QMargins FormWindow::Believed(const QMargins& m) const {
  return FrameLeavesClient(m, placed_.size()) ? m : QMargins();
}

QMargins FormWindow::FrameMargins() const {
  return isVisible() ? Believed(ShownFrameMargins(windowHandle())) : QMargins();
}

/// The menu bar's height at a width, as the layout gives it.
int FormWindow::MenuHeight(int width) const {
  if (menuBar_->isHidden()) return 0;
  const int forWidth = menuBar_->heightForWidth(std::max(width, menuBar_->minimumWidth()));
  return forWidth >= 0 ? forWidth : menuBar_->sizeHint().height();
}

/// The frame round the window: the real one once shown; before that, the
/// one the window system or its manager announces, as far as it has
/// (none where it is not known before showing).
QMargins FormWindow::KnownMargins() {
  if (isVisible()) return FrameMargins();
  if (!announced_) announced_ = FrameKnownSoFar(this);
  return Believed(announced_.value_or(QMargins()));
}

/// Puts the frame at the bounds asked for, fitted to the available area
/// of the screen they are on, and sizes the window inside the frame.
/// Without a known frame the window is sized to the whole bounds, and
/// CorrectForFrame corrects it once the window manager has framed it.
void FormWindow::Place() {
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
bool FormWindow::AsAnnounced(const QMargins& m) const {
  if (!announced_ || announced_->isNull()) return false;
  const int slack = devicePixelRatio() == 1.0 ? 0 : 1;
  const QMargins d = m - *announced_;
  return std::max({std::abs(d.left()), std::abs(d.top()), std::abs(d.right()), std::abs(d.bottom())}) <= slack;
}

// Once the window manager has framed the window, the frame is known:
// correct the size so that the outer size is the one placed, and put the
// frame at its place. Nothing changes where the frame was announced.
// True once there is nothing more to look for.
bool FormWindow::CorrectForFrame() {
  if (frameCorrected_ || !isVisible()) return true;
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return true;
  const QMargins m = FrameMargins();
  if (m.isNull()) return false;
  frameCorrected_ = true;
  if (AsAnnounced(m)) return true;
  // The client's own bounds inside the frame just learnt, not a move by
  // the frame's corner: that would go by the widget's own idea of its
  // frame, which can lag behind the manager's on a busy machine.
  const QRect client(placed_.topLeft() + QPoint(m.left(), m.top()), InsideFrame(placed_.size(), m));
  if (geometry() != client) setGeometry(client);
  return true;
}

}  // namespace platform
