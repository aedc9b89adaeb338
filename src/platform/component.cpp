/*
 * Enters each component in its owner's list and takes it out again when either is destroyed.
 */
#include "platform/component.h"

#include <algorithm>

namespace platform {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  while (!owned_.empty()) {
    TComponent* child = owned_.back();
    owned_.pop_back();
    // With no owner set, the child's destructor skips searching this list.
    child->owner_ = nullptr;
    delete child;
  }
  if (owner_) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

}  // namespace platform
