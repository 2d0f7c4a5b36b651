// Process-wide state shared by commands: the close permission plus one object
// per concern that needs one (update status, photo uploads, display snapshot).
// A concern's state type is created on first use and kept until exit.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace verbix {

class ManagedState {
 public:
  std::atomic<bool> close_permission{true};

  // The one instance of T, default-constructed on first use.
  template <class T>
  T& get() {
    std::lock_guard lock(mutex_);
    auto& slot = objects_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<void>(std::make_shared<T>());
    return *static_cast<T*>(slot.get());
  }

  // Installs an instance built elsewhere; an existing one is kept and the new
  // one dropped. Returns the instance in use.
  template <class T>
  T& emplace(std::shared_ptr<T> object) {
    std::lock_guard lock(mutex_);
    auto& slot = objects_[std::type_index(typeid(T))];
    if (!slot) slot = std::move(object);
    return *static_cast<T*>(slot.get());
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace verbix
