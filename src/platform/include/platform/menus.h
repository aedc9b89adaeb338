// The main menu of a form and its items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"

namespace platform {

/// One entry of a menu. An item with children opens a drop-down; an item
/// without is a command, also on the menu bar itself.
class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  void SetCaption(const std::string& caption);
  std::string Caption() const { return caption_; }

  /// Appends a child; the order of the calls is the order on screen.
  void Add(TMenuItem* item);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }

  /// Runs OnClick, as choosing the item does.
  void Click();

  TNotifyEvent OnClick;

  struct Impl;
  Impl* impl() const { return d_.get(); }

private:
  std::string caption_;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  std::unique_ptr<Impl> d_;
};

/// A form's menu bar: the children of Items() are its top-level entries.
class TMainMenu : public TComponent {
public:
  explicit TMainMenu(TComponent* owner);
  TMenuItem* Items() const { return root_; }

private:
  TMenuItem* root_;
};

/// Gives each caption of one menu level an access key, as the menu shows
/// it: the first Latin letter or digit not yet taken in that level (letter
/// case ignored) gets a "&" before it; captions without a free one get
/// none. A literal "&" is doubled.
std::vector<std::string> WithAccessKeys(const std::vector<std::string>& captions);

}  // namespace platform
