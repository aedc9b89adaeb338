// The application object: start-up, the message loop, the error report.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TForm;

/// Owns the forms and the message loop. There is one per process, reachable
/// through the global `Application` while it lives.
///
/// Call order: construct, Initialize, CreateForm for each form (the first
/// becomes the main form), Run. Run returns once Terminate has been called
/// or the main form has been closed, after destroying every form.
class TApplication {
public:
  /// main's arguments: of them only the program's name is read (the window
  /// system is not given the others, the program's command line being its
  /// own). Where no display can be reached, ends the process with a line on
  /// standard error and status 1.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();

  /// How the desktop knows the program: `name` gives the X11 window class
  /// ("name", with its first letter capitalised), `desktopId` the desktop
  /// entry and the Wayland app_id. The windows' icon, given them after the
  /// first paint, is `desktopId` from the icon theme, which is looked for
  /// last among the program's own resources (:/icons/hicolor/<size>/apps/).
  /// Call before the first form is created.
  void SetIdentity(const std::string& name, const std::string& desktopId);

  /// Builds a form of type F, stores it in `ref`, then runs its OnCreate
  /// (an error there is reported at once, before any window is shown).
  template <class F>
  void CreateForm(F*& ref) {
    ref = new F();
    Adopt(ref);
  }

  /// Shows the main form and runs the message loop until Terminate.
  void Run();
  /// Ends the message loop at its next turn.
  void Terminate();

  TForm* MainForm() const;

  /// Caption of the error report: the executable's file name.
  std::string Title() const;

  /// The standard error report: a modal box with the stop icon, the
  /// message with its full stop, the title as caption and one OK button.
  /// While one report is open, further errors do not open a second box:
  /// they are counted and dropped (a timer that fails on every tick would
  /// otherwise stack boxes without end).
  void ShowException(const std::exception& error);

  /// Replaces the message box, for tests: receives caption and text.
  using ErrorReportHook = std::function<void(const std::string& caption, const std::string& text)>;
  void SetErrorReportHook(ErrorReportHook hook);

  /// Errors dropped because a report was already open.
  int SuppressedErrorCount() const;

  /// Deletes a form after running its OnDestroy.
  void DestroyForm(TForm* form);

private:
  void Adopt(TForm* form);

  struct Impl;
  std::unique_ptr<Impl> d_;
};

extern TApplication* Application;

/// The one place through which every call from the window system into a
/// handler passes: runs `handler`, and shows any error it raises in the
/// application's error report instead of letting it reach the event loop.
/// Returns false when the handler failed.
bool Dispatch(const std::function<void()>& handler);

/// The report's text: a full stop is appended unless the message is empty
/// or already ends in a byte that sorts at or below ".".
std::string WithFullStop(std::string message);

/// The default title: the file name without directory, cut at its first
/// ".", its first character kept and the rest lowercased.
std::string TitleFromExecutablePath(std::string_view path);

}  // namespace platform
