/*
 * Keeps the tree of items behind a menu bar and works out the access keys its captions show. Add
 * links items into levels, and WithAccessKeys marks one level at a time. Changing the caption of
 * an item that has an action reruns that over the whole level, since its key depends on the
 * captions before it.
 */
#include "platform/menus.h"

#include <cctype>
#include <set>

#include <QAction>
#include <QString>

#include "platform/application.h"
#include "qt/qt_bridge.h"

namespace platform {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), d_(std::make_unique<Impl>()) {}
TMenuItem::~TMenuItem() = default;

void TMenuItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  // Until the item has an action, the stored caption is all there is to change.
  if (!d_->action) return;
  // Keep the access key the menu gave this caption's level.
  std::vector<std::string> level;
  int self = 0;
  if (parent_) {
    for (int i = 0; i < parent_->Count(); ++i) {
      if (parent_->Items(i) == this) self = i;
      level.push_back(parent_->Items(i)->Caption());
    }
  } else {
    level.push_back(caption_);
  }
  d_->action->setText(QString::fromStdString(WithAccessKeys(level)[static_cast<std::size_t>(self)]));
}

void TMenuItem::Add(TMenuItem* item) {
  item->parent_ = this;
  items_.push_back(item);
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), root_(new TMenuItem(this)) {}

std::vector<std::string> WithAccessKeys(const std::vector<std::string>& captions) {
  std::set<char> taken;
  std::vector<std::string> result;
  result.reserve(captions.size());
  for (const std::string& caption : captions) {
    std::string shown;
    bool given = false;
    for (char c : caption) {
      const bool latinOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      // Earlier captions choose first: "File", "Filter", "Fil" become "&File", "F&ilter", "Fi&l".
      if (!given && latinOrDigit && !taken.count(static_cast<char>(std::tolower(static_cast<unsigned char>(c))))) {
        taken.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        shown += '&';
        given = true;
      }
      // Doubling keeps a literal "&" apart from the marker: "R&D" becomes "&R&&D".
      if (c == '&') shown += '&';
      shown += c;
    }
    result.push_back(std::move(shown));
  }
  return result;
}

}  // namespace platform
