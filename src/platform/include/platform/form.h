// A top-level window with a menu bar and a client area that keeps its pixels.
#pragma once

#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/types.h"

namespace platform {

class TCanvas;
class TMainMenu;

/// The font of a form. Height is negative for a character height in
/// pixels, as in the classic form description; Charset is kept for the
/// record (Qt picks glyphs by character, not by character set).
struct TFont {
  std::string Name = "Arial";
  int Height = -15;
  int Charset = 204;  // Russian
};

/// A window: caption, outer bounds, colour, font, main menu, and a client
/// area below the menu bar onto which Canvas() draws at once, from any
/// handler. The client area keeps what was drawn (a retained image of the
/// client size); each canvas operation shows the rectangle it touched.
///
/// Events, each called through the application's error report:
/// - OnCreate once, from TApplication::CreateForm, before the window shows;
/// - OnResize whenever the client size changes, the first time before the
///   first paint; overlapping pixels are kept and any new area is already
///   erased to Color;
/// - OnPaint when the window system uncovers a part that our own drawing did
///   not cause (the first show, restore after minimising): that part is
///   erased to Color first and drawing is clipped to it;
/// - OnClick for a left press and release both inside the client area;
/// - OnKeyDown for every key-down (auto-repeat included) while the client
///   area has the keyboard focus;
/// - OnDestroy once, when the application destroys the form.
class TForm : public TComponent {
public:
  TForm();
  ~TForm() override;

  void SetCaption(const std::string& caption);
  std::string Caption() const;

  /// Outer bounds: the frame's top-left corner and its outer size. Where the
  /// window system allows it, the frame is placed there with that outer
  /// size, known before the window is first shown where the window manager
  /// announces its frame, else corrected once it has framed the window.
  /// Bounds that do not lie inside the available area of their screen are
  /// fitted to it (FitOuterBounds), so that the whole window can be seen.
  void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

  void SetColor(TColor color);
  TColor Color() const;
  void SetFont(const TFont& font);
  const TFont& Font() const;

  /// Builds the menu bar from the menu's items as they are at this call.
  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const;

  int ClientWidth() const;
  int ClientHeight() const;
  TRect ClientRect() const;
  /// Sizes the window so that the client area gets this size.
  void SetClientSize(int width, int height);

  TCanvas* Canvas() const;

  void Show();
  void Hide();
  bool Visible() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnResize;
  TNotifyEvent OnPaint;
  TNotifyEvent OnClick;
  TKeyEvent OnKeyDown;

  /// Called by the application; see the event list above.
  void DoCreate();
  void DoDestroy();

  struct Impl;
  Impl* impl() const { return d_.get(); }

private:
  std::unique_ptr<Impl> d_;
};

}  // namespace platform
