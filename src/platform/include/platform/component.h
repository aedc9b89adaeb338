// Ownership of the form's parts: a component is deleted by its owner.
#pragma once

#include <vector>

#include "platform/types.h"

namespace platform {

/// Something a form owns: a menu, a menu item, a timer. Created with its
/// owner, which deletes it when the owner itself is deleted (children in
/// the reverse order of their creation). A component without owner belongs
/// to whoever created it.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }

private:
  TComponent* owner_;
  std::vector<TComponent*> owned_;
};

}  // namespace platform
