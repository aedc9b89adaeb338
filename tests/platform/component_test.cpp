// Ownership: an owner deletes what it owns, the last created first.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/component.h"

namespace {

class Recorder : public platform::TComponent {
public:
  Recorder(platform::TComponent* owner, std::string name, std::vector<std::string>* log)
      : TComponent(owner), name_(std::move(name)), log_(log) {}
  ~Recorder() override { log_->push_back(name_); }

private:
  std::string name_;
  std::vector<std::string>* log_;
};

}  // namespace

TEST(Component, OwnerDeletesItsComponentsInReverseOrderOfCreation) {
  std::vector<std::string> log;
  auto* owner = new Recorder(nullptr, "owner", &log);
  auto* menu = new Recorder(owner, "menu", &log);
  new Recorder(menu, "item", &log);
  new Recorder(owner, "timer", &log);
  delete owner;
  // The owner's own destructor runs first, then its components go, the
  // last created first, each with what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "timer", "menu", "item"}));
}

TEST(Component, ComponentDeletedFirstLeavesItsOwner) {
  std::vector<std::string> log;
  auto* owner = new Recorder(nullptr, "owner", &log);
  auto* timer = new Recorder(owner, "timer", &log);
  new Recorder(owner, "menu", &log);
  delete timer;  // must not be deleted a second time by the owner
  delete owner;
  EXPECT_EQ(log, (std::vector<std::string>{"timer", "owner", "menu"}));
}
