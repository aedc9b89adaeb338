#include "platform/form.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/frame_extents.h"
#include "platform/key_mapping.h"
#include "platform/menus.h"
#include "platform/qt_bridge.h"

namespace platform {
namespace {

/// With TORPEDO_REPORT_FIRST_PAINT=1 the end of the first paint of any
/// client area is written to standard error as a monotonic timestamp, so
/// that start-up can be timed from outside.
void ReportFirstPaint() {
  static const bool wanted = qEnvironmentVariableIntValue("TORPEDO_REPORT_FIRST_PAINT") == 1;
  static bool reported = false;
  if (!wanted || reported) return;
  reported = true;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(stderr, "first-paint-monotonic-ns %lld\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stderr);
}

bool anyPainted = false;
std::vector<std::function<void()>>& AfterFirstPaintQueue() {
  static std::vector<std::function<void()>> queue;
  return queue;
}

/// Runs what waited for the first paint of any client area, from the event
/// loop, once that paint has gone to the screen.
void FirstPainted() {
  if (anyPainted) return;
  anyPainted = true;
  for (auto& work : std::exchange(AfterFirstPaintQueue(), {})) QTimer::singleShot(0, qApp, std::move(work));
}

/// The outer bounds moved inside the area, then shrunk to it where they are
/// larger; bounds that lie inside are kept as they are.
QRect FitOuterBounds(const QRect& outer, const QRect& area) {
  if (area.isEmpty() || area.contains(outer)) return outer;
  const QSize size = outer.size().boundedTo(area.size());
  const int x = std::clamp(outer.x(), area.left(), area.left() + area.width() - size.width());
  const int y = std::clamp(outer.y(), area.top(), area.top() + area.height() - size.height());
  return QRect(QPoint(x, y), size);
}

/// The client area: a retained image of its size, shown on screen.
class ClientArea final : public QWidget {
public:
  ClientArea(TForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    AttachCanvas(canvas_, &surface_, [this](const QRect& r) { Touched(r); });
  }

  TCanvas& Canvas() {
    Materialise();
    return canvas_;
  }
  QImage& Surface() {
    Materialise();
    return surface_;
  }
  RepaintCounters& Counters() { return counters_; }

  void SetColor(const QColor& color) { color_ = color; }

  /// Called for F10: true when it started operating a menu bar.
  void SetMenuKey(std::function<bool()> menuKey) { menuKey_ = std::move(menuKey); }

  /// The size the surface is to have before the widget has one of its own
  /// (a hidden window). The image itself is made when it is first drawn on
  /// or shown, so that a window sized several times while it is built
  /// allocates and fills it once.
  void PrepareSurface(const QSize& size) { wanted_ = size; }

  /// The whole client area is to be treated as uncovered by the window
  /// system at the next paint (restore after minimising).
  void ExposeAll() {
    pendingExpose_ = QRegion(rect());
    update();
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    Materialise();
    lastAsked_ = QRect();
    const QRegion region = event->region();
    const QRegion exposed = (region - ownDirty_) | (pendingExpose_ & region);
    ownDirty_ -= region;
    pendingExpose_ -= region;
    if (!exposed.isEmpty()) {
      {
        QPainter erase(&surface_);
        erase.setClipRegion(exposed);
        erase.fillRect(surface_.rect(), color_);
      }
      if (form_->OnPaint) {
        painting_ = true;
        SetCanvasClip(canvas_, &exposed);
        Dispatch([this] { form_->OnPaint(form_); });
        SetCanvasClip(canvas_, nullptr);
        painting_ = false;
      }
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : region) {
      painter.drawImage(r, surface_, r);
      counters_.paintedPixels += std::int64_t{r.width()} * r.height();
    }
    ++counters_.paints;
    shown_ = true;
    ReportFirstPaint();
    FirstPainted();
  }

  void resizeEvent(QResizeEvent* event) override {
    wanted_.reset();  // the window system's size wins
    const QSize old = surface_.size();
    if (event->size() != old) Resurface(event->size());
    // Once shown, a resize keeps the overlapping pixels: the window system
    // repaints the whole area after a resize, and only the new part of it
    // counts as uncovered (erased, then painted).
    if (shown_ && isVisible()) {
      const QRect kept(QPoint(0, 0), old.boundedTo(event->size()));
      ownDirty_ |= kept;
      update(kept);
    }
    if (form_->OnResize) Dispatch([this] { form_->OnResize(form_); });
  }

  void keyPressEvent(QKeyEvent* event) override {
    event->accept();
    if (event->key() == Qt::Key_F10 && !(event->modifiers() & ~Qt::KeypadModifier) && menuKey_ && menuKey_()) return;
    std::uint16_t key = VirtualKeyFromQt(event->key(), event->modifiers() & Qt::KeypadModifier);
    const TShiftState shift{bool(event->modifiers() & Qt::ShiftModifier), bool(event->modifiers() & Qt::ControlModifier),
                            bool(event->modifiers() & Qt::AltModifier)};
    if (form_->OnKeyDown) Dispatch([&] { form_->OnKeyDown(form_, key, shift); });
  }

  // Tab reaches the key handler like any other key: there is nothing to
  // move the focus to.
  bool focusNextPrevChild(bool) override { return false; }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
  }

  // The second press of a double click starts no click of its own.
  void mouseDoubleClickEvent(QMouseEvent*) override {}

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !leftPressed_) return;
    leftPressed_ = false;
    if (rect().contains(event->position().toPoint()) && form_->OnClick) Dispatch([this] { form_->OnClick(form_); });
  }

private:
  void Materialise() {
    if (!wanted_) return;
    const QSize size = *wanted_;
    wanted_.reset();
    if (size != surface_.size()) Resurface(size);
  }

  void Resurface(const QSize& size) {
    ++counters_.surfaces;
    QImage next(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    next.fill(color_);
    if (!surface_.isNull() && !next.isNull()) {
      QPainter copy(&next);
      copy.setCompositionMode(QPainter::CompositionMode_Source);
      copy.drawImage(0, 0, surface_);
    }
    surface_ = std::move(next);
    const QRegion inside(surface_.rect());
    ownDirty_ &= inside;
    pendingExpose_ &= inside;
  }

  void Touched(const QRect& r) {
    if (painting_) return;  // inside paintEvent: this paint shows it
    ++counters_.requests;
    counters_.requestedPixels += std::int64_t{r.width()} * r.height();
    // Drawing inside what was last asked for since the paint (a sprite
    // drawn into the box just wiped for it) is already on its way.
    if (lastAsked_.contains(r)) return;
    lastAsked_ = r;
    ownDirty_ |= r;
    update(r);
  }

  TForm* form_;
  TCanvas canvas_;
  QImage surface_;
  std::optional<QSize> wanted_;  // the size to give the surface when it is next needed
  QColor color_{Qt::black};
  QRegion ownDirty_;       // asked for by our own drawing
  QRegion pendingExpose_;  // uncovered by the window system, to be erased
  QRect lastAsked_;        // the last rectangle asked for since the last paint
  bool painting_ = false;
  bool shown_ = false;  // painted at least once
  bool leftPressed_ = false;
  RepaintCounters counters_;
  std::function<bool()> menuKey_;
};

/// The desktop's style, with the menu bar operated from the keyboard after
/// Alt, which not every style offers.
class MenuBarStyle final : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

/// The menu bar. While it is operated from the keyboard (it has the focus),
/// its current title is drawn as when its drop-down is open, so that the
/// player sees where the keys go; styles draw nothing for it otherwise.
class FormMenuBar final : public QMenuBar {
public:
  explicit FormMenuBar(QWidget* parent) : QMenuBar(parent), style_(new MenuBarStyle) {
    style_->setParent(this);
    setStyle(style_);
  }

  /// Puts the bar into keyboard operation, as a press and release of Alt
  /// on `focus` (the widget with the keyboard) does; should that not take,
  /// opens the first drop-down.
  void OperateFromKeyboard(QWidget* focus) {
    if (actions().isEmpty()) return;
    // An Alt key event reports Alt among its modifiers by itself.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &release);
    if (!hasFocus()) setActiveAction(actions().constFirst());
  }

protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    QMenuBar::initStyleOption(option, action);
    if (hasFocus() && (option->state & QStyle::State_Selected)) option->state |= QStyle::State_Sunken;
  }

private:
  MenuBarStyle* style_;
};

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
  /// be drawn on or measured: with the frame as far as it is known, so that
  /// nothing here waits.
  void Settle() {
    if (placePending_) Place();
    client_->Surface();
  }

  /// Where the window is about to be shown: the frame it will get, waited
  /// for where the window manager announces it and has not yet answered,
  /// and the window placed inside it, if it was placed without it.
  void SettleForShowing() {
    if (!announced_) {
      announced_ = FrameBeforeShowing(this).value_or(QMargins());
      if (*announced_ != placedWith_) placePending_ = true;
    }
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
  QMargins FrameMargins() const { return isVisible() ? ShownFrameMargins(windowHandle()) : QMargins(); }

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
    return announced_.value_or(QMargins());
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
    const QSize inner = InsideFrame(placed_.size(), m);
    if (size() != inner) resize(inner);
    if (FrameBounds().topLeft() != placed_.topLeft()) move(placed_.topLeft());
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

}  // namespace

void AfterFirstPaint(std::function<void()> work) {
  if (anyPainted)
    QTimer::singleShot(0, qApp, std::move(work));
  else
    AfterFirstPaintQueue().push_back(std::move(work));
}

TRect FitOuterBounds(const TRect& outer, const TRect& area) {
  const QRect fitted = FitOuterBounds(QRect(QPoint(outer.Left, outer.Top), QSize(outer.Width(), outer.Height())),
                                      QRect(QPoint(area.Left, area.Top), QSize(area.Width(), area.Height())));
  return TRect{fitted.left(), fitted.top(), fitted.left() + fitted.width(), fitted.top() + fitted.height()};
}

struct TForm::Impl {
  FormWindow* window = nullptr;
  TMainMenu* menu = nullptr;
  TColor color = clBtnFace;
  TFont font;
  std::string caption;
};

TForm::TForm() : TComponent(nullptr), d_(std::make_unique<Impl>()) {
  d_->window = new FormWindow(this);
  SetColor(d_->color);
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
  // The Qt window goes first; the components (menus, timers) follow in
  // ~TComponent. Menu items only point at actions the window owned.
  delete d_->window;
}

void TForm::SetCaption(const std::string& caption) {
  d_->caption = caption;
  d_->window->setWindowTitle(QString::fromStdString(caption));
}

std::string TForm::Caption() const { return d_->caption; }

void TForm::SetBounds(int left, int top, int width, int height) {
  d_->window->SetOuterBounds(QRect(left, top, width, height));
}

namespace {
/// The outer bounds: the frame's once shown, the placed ones before.
QRect OuterOf(FormWindow* window) {
  if (window->isVisible()) return window->FrameBounds();
  window->Settle();
  return window->PlacedBounds();
}
}  // namespace

int TForm::Left() const { return OuterOf(d_->window).left(); }
int TForm::Top() const { return OuterOf(d_->window).top(); }
int TForm::Width() const { return OuterOf(d_->window).width(); }
int TForm::Height() const { return OuterOf(d_->window).height(); }

void TForm::SetColor(TColor color) {
  d_->color = color;
  d_->window->Client()->SetColor(ToQColor(color));
}

TColor TForm::Color() const { return d_->color; }

void TForm::SetFont(const TFont& font) {
  d_->font = font;
  QFont qfont(QString::fromStdString(font.Name));
  if (font.Height < 0)
    qfont.setPixelSize(-font.Height);
  else if (font.Height > 0)
    qfont.setPixelSize(font.Height);
  // The menu bar keeps the desktop's font; the form's font is the client's.
  d_->window->Client()->setFont(qfont);
}

const TFont& TForm::Font() const { return d_->font; }

void TForm::SetMenu(TMainMenu* menu) {
  d_->menu = menu;
  QMenuBar* bar = d_->window->MenuBar();
  bar->clear();
  if (!menu) {
    bar->hide();
    return;
  }
  FormWindow* window = d_->window;
  auto bind = [window](TMenuItem* item, QAction* action) {
    item->impl()->action = action;
    QObject::connect(action, &QAction::triggered, window, [item, window] {
      window->ReturnFocusSoon();
      Dispatch([item] { item->Click(); });
    });
  };
  TMenuItem* root = menu->Items();
  std::vector<std::string> top;
  for (int i = 0; i < root->Count(); ++i) top.push_back(root->Items(i)->Caption());
  const std::vector<std::string> topShown = WithAccessKeys(top);
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    const QString caption = QString::fromStdString(topShown[static_cast<std::size_t>(i)]);
    if (item->Count() == 0) {
      bind(item, bar->addAction(caption));
      continue;
    }
    QMenu* dropDown = bar->addMenu(caption);
    item->impl()->action = dropDown->menuAction();
    QObject::connect(dropDown, &QMenu::aboutToHide, window, [window] { window->ReturnFocusSoon(); });
    std::vector<std::string> level;
    for (int j = 0; j < item->Count(); ++j) level.push_back(item->Items(j)->Caption());
    const std::vector<std::string> shown = WithAccessKeys(level);
    for (int j = 0; j < item->Count(); ++j)
      bind(item->Items(j), dropDown->addAction(QString::fromStdString(shown[static_cast<std::size_t>(j)])));
  }
  bar->show();
  if (!window->isVisible()) window->Client()->PrepareSurface(window->ExpectedClientSize());
}

TMainMenu* TForm::Menu() const { return d_->menu; }

int TForm::ClientWidth() const {
  d_->window->Settle();
  return d_->window->Client()->Surface().width();
}
int TForm::ClientHeight() const {
  d_->window->Settle();
  return d_->window->Client()->Surface().height();
}
TRect TForm::ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }

void TForm::SetClientSize(int width, int height) {
  FormWindow* window = d_->window;
  window->SetClientSize(QSize(width, height));
  // A hidden window gets no resize events: size the client at once.
  if (!window->isVisible() && OnResize) Dispatch([this] { OnResize(this); });
}

TCanvas* TForm::Canvas() const {
  d_->window->Settle();
  return &d_->window->Client()->Canvas();
}

void TForm::Show() {
  FormWindow* window = d_->window;
  // Framed, placed and sized before it is first mapped.
  if (!window->isVisible()) window->SettleForShowing();
  window->show();
  window->raise();
  window->activateWindow();
  window->Client()->setFocus(Qt::ActiveWindowFocusReason);
  window->StartFrameChecks();
}

void TForm::Hide() { d_->window->hide(); }
bool TForm::Visible() const { return d_->window->isVisible(); }
void TForm::Close() { d_->window->close(); }

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

RepaintCounters& RepaintCountersOf(const TForm& form) { return form.impl()->window->Client()->Counters(); }

QWidget* NativeWidget(const TForm& form) { return form.impl()->window; }
QWidget* NativeClientWidget(const TForm& form) { return form.impl()->window->Client(); }

}  // namespace platform
