// Inside the forms layer: a form's top-level window (its menu bar above,
// its client area below), placed at the bounds asked for within the frame
// the window manager gives it.
#pragma once

#include <optional>

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "platform/form.h"
#include "qt/client_area.h"
#include "qt/form_menu_bar.h"

class QCloseEvent;
class QEvent;

namespace platform {

/// The outer bounds moved inside the area, then shrunk to it where they are
/// larger; bounds that lie inside are kept as they are.
QRect FitOuterBounds(const QRect& outer, const QRect& area);

/// The top-level window: menu bar above, client area below.
class FormWindow final : public QWidget {
public:
  explicit FormWindow(TForm* form);

  ClientArea* Client() const { return client_; }
  FormMenuBar* MenuBar() const { return menuBar_; }

  /// Asks for outer bounds. A hidden window takes them when it is next
  /// needed (drawn on, measured or shown), so that it is sized once.
  void SetOuterBounds(const QRect& outer);

  /// Applies pending bounds and makes the client's surface, so that it can
  /// be drawn on or measured. Waits for nothing.
  void PlaceAndMakeSurface();

  /// The one wait for the window manager, where the window is about to be
  /// drawn on for showing (the form's creation) or shown: the frame it
  /// will get, waited for where the manager announces it and has not yet
  /// answered, once; the window is then placed inside it. The first surface
  /// of a hidden window is made inside that frame: made before the
  /// manager's answer, it would be made again at the first showing, a
  /// second image allocated, filled and copied on the way to the first
  /// paint.
  void WaitForFrame();

  /// The bounds given to the window: the ones asked for, fitted to the screen.
  QRect PlacedBounds() const { return placed_; }

  /// The frame's bounds on screen, as far as the frame is known.
  QRect FrameBounds() const { return geometry().marginsAdded(FrameMargins()); }

  /// Sizes the window for a client size, keeping its place.
  void SetClientSize(const QSize& client);

  /// The client size the layout will give once the window is laid out.
  QSize ExpectedClientSize() const;

  /// Puts focus back on the play area once a menu has closed: a menu bar
  /// left in keyboard navigation would otherwise swallow the next arrow key.
  void ReturnFocusSoon();

  /// Called once the window is shown. Where Qt draws the frame itself (a
  /// Wayland compositor that leaves frames to its clients), Qt knows it
  /// from here on, but not before: the window is sized inside it now, in
  /// the same turn of the event loop, so that its first frame on screen
  /// already has its outer size. Elsewhere the frame is looked out for.
  void StartFrameChecks();

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  /// The frame, where it leaves the window a usable client area inside the
  /// bounds it was given (FrameLeavesClient); else none.
  QMargins Believed(const QMargins& m) const;
  QMargins FrameMargins() const;
  int MenuHeight(int width) const;
  QMargins KnownMargins();
  void Place();
  bool AsAnnounced(const QMargins& m) const;
  bool CorrectForFrame();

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
