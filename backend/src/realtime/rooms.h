// Who hears what: signed-in sockets grouped by organisation, branch,
// register, device and client id, as their sessions (never their claims) say.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/engineio_packet.h"

namespace verbix::backend::realtime {

class Socket;

class Rooms {
 public:
  static std::string organisation(std::int64_t id);
  static std::string branch(std::int64_t id);
  static std::string cash_register(std::int64_t id);
  static std::string device(std::int64_t id);
  static std::string client(std::int64_t organisation_id, const std::string& client_id);

  void join(const std::vector<std::string>& rooms, const std::shared_ptr<Socket>& socket);
  void leave_all(const Socket* socket);
  // Sends one packet to every member of a room.
  void send(const std::string& room, const Encoded& packet) const;
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<Socket>>> members_;
  std::unordered_map<const Socket*, std::vector<std::string>> rooms_of_;
};

}  // namespace verbix::backend::realtime
