// A fresh main window and scene for each test, with the error report
// captured instead of shown. Handlers are called directly; the window is
// not shown unless a test shows it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form1.h"
#include "scene/scene_state.h"

/// Folders of the repository's data, from the build.
inline std::filesystem::path AssetsDir() { return TORPEDO_ASSETS_DIR; }
inline std::filesystem::path BmpSuiteDir() { return TORPEDO_BMPSUITE_DIR; }

/// Changes the working directory for the lifetime of the object.
class ScopedWorkingDirectory {
public:
  explicit ScopedWorkingDirectory(const std::filesystem::path& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedWorkingDirectory() { std::filesystem::current_path(saved_); }

private:
  std::filesystem::path saved_;
};

/// An error report seen by a test.
struct ReportedError {
  std::string caption;
  std::string text;
};

class GameFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Scene = SceneState{};
    platform::Application->SetErrorReportHook(
        [this](const std::string& caption, const std::string& text) { errors.push_back({caption, text}); });
    form = std::make_unique<TForm1>();
    Form1 = form.get();
  }

  void TearDown() override {
    form->DoDestroy();
    Form1 = nullptr;
    form.reset();
    Scene = SceneState{};
    platform::Application->SetErrorReportHook(nullptr);
  }

  /// Runs FormCreate as the application does (through the error report),
  /// with `dir` as the working directory (the repository's sprites by default).
  void CreateIn(const std::filesystem::path& dir = AssetsDir()) {
    ScopedWorkingDirectory cwd(dir);
    platform::Dispatch([this] { form->DoCreate(); });
  }

  /// FormCreate with the real sprites, then a resize to the given client size.
  void StartWithClient(int width, int height) {
    CreateIn();
    form->SetClientSize(width, height);
    form->FormResize(nullptr);
  }

  platform::TCanvas& canvas() { return *form->Canvas(); }

  std::unique_ptr<TForm1> form;
  std::vector<ReportedError> errors;
};
