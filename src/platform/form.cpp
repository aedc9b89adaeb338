// TForm: a form of the game, the Qt window behind it (FormWindow) and the
// calls the game makes on it.
#include "platform/form.h"

#include <string>
#include <vector>

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/menus.h"
#include "qt/form_window.h"
#include "qt/qt_bridge.h"

namespace platform {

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
  window->PlaceAndMakeSurface();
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
  d_->window->PlaceAndMakeSurface();
  return d_->window->Client()->SurfaceSize().width();
}
int TForm::ClientHeight() const {
  d_->window->PlaceAndMakeSurface();
  return d_->window->Client()->SurfaceSize().height();
}
TRect TForm::ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }

void TForm::SetClientSize(int width, int height) {
  FormWindow* window = d_->window;
  window->SetClientSize(QSize(width, height));
  // A hidden window gets no resize events: size the client at once.
  if (!window->isVisible() && OnResize) Dispatch([this] { OnResize(this); });
}

TCanvas* TForm::Canvas() const {
  d_->window->PlaceAndMakeSurface();
  return &d_->window->Client()->Canvas();
}

void TForm::Show() {
  FormWindow* window = d_->window;
  // Framed, placed and sized before it is first mapped.
  const bool shown = window->isVisible();
  if (!shown) {
    window->WaitForFrame();
    window->PlaceAndMakeSurface();
  }
  window->show();
  if (shown) {
    window->raise();
    window->activateWindow();
  } else {
    // Asked for now, the raise and the activation would hold the first
    // paint back: under X11 the window manager has the raise to handle as
    // it maps the window, and Qt sends the activation once the window is
    // mapped and waits for the server before it paints. Both wait until
    // the first paint is on the screen.
    AfterFirstPaint([w = QPointer<FormWindow>(window)] {
      if (!w || !w->isVisible()) return;
      w->raise();
      w->activateWindow();
    });
  }
  window->Client()->setFocus(Qt::ActiveWindowFocusReason);
  window->StartFrameChecks();
}

void TForm::Hide() { d_->window->hide(); }
bool TForm::Visible() const { return d_->window->isVisible(); }

void TForm::DoCreate() {
  // OnCreate draws before the window is shown: its surface is to be made
  // inside the frame the window will get.
  if (!d_->window->isVisible()) d_->window->WaitForFrame();
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

RepaintCounters& RepaintCountersOf(const TForm& form) { return form.impl()->window->Client()->Counters(); }

QWidget* NativeWidget(const TForm& form) { return form.impl()->window; }
QWidget* NativeClientWidget(const TForm& form) { return form.impl()->window->Client(); }

}  // namespace platform
