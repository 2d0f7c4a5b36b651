// Process-wide state shared by commands: the close permission plus one service
// per concern that needs one (API client, print devices, update manager, photo
// uploads, display snapshot). The wiring installs every service before the
// first command runs; nothing is made on demand, so no command can reach a real
// device that nobody chose. Asking for a service that was never installed, or
// installing one after it was handed out, throws: a test can never drive the
// real device while it believes it drives its fake.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace verbix {

class ManagedState {
 public:
  ManagedState() = default;
  ManagedState(const ManagedState&) = delete;
  ManagedState& operator=(const ManagedState&) = delete;

  std::atomic<bool> close_permission{true};

  // Installs the service of type T, replacing one that nobody has used yet.
  template <class T>
  T& install(std::shared_ptr<T> service) {
    if (!service) throw std::logic_error("managed state: no " + type_name<T>() + " to install");
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[std::type_index(typeid(T))];
    if (slot.handed_out)
      throw std::logic_error("managed state: " + type_name<T>() +
                             " is installed after commands already used the earlier one");
    slot.object = std::move(service);
    return *static_cast<T*>(slot.object.get());
  }

  template <class T, class... Args>
  T& emplace(Args&&... args) {
    return install(std::make_shared<T>(std::forward<Args>(args)...));
  }

  // The installed service of type T.
  template <class T>
  T& get() {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(std::type_index(typeid(T)));
    if (it == slots_.end() || !it->second.object)
      throw std::logic_error("managed state: " + type_name<T>() + " was never installed");
    it->second.handed_out = true;
    return *static_cast<T*>(it->second.object.get());
  }

 private:
  struct Slot {
    std::shared_ptr<void> object;
    bool handed_out = false;
  };

  // The readable name of T for the messages above.
  template <class T>
  static std::string type_name() {
    return demangle(typeid(T).name());
  }
  static std::string demangle(const char* mangled);

  std::mutex mutex_;
  std::unordered_map<std::type_index, Slot> slots_;
};

}  // namespace verbix
