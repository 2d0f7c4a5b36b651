/*
 * Keeps the membership of named rooms and sends packets to their members. members_ maps a room to
 * its sockets and rooms_of_ maps a socket back to its rooms; join and leave_all change both under
 * one mutex, so they stay in step.
 */
#include "realtime/rooms.h"

#include <algorithm>

#include "realtime/socket.h"

namespace verbix::backend::realtime {

std::string Rooms::organisation(std::int64_t id) {
  return "organisation:" + std::to_string(id);
}
std::string Rooms::branch(std::int64_t id) {
  return "branch:" + std::to_string(id);
}
std::string Rooms::cash_register(std::int64_t id) {
  return "register:" + std::to_string(id);
}
std::string Rooms::device(std::int64_t id) {
  return "device:" + std::to_string(id);
}
// Client ids are the tills' own words, so they are kept apart per organisation.
std::string Rooms::client(std::int64_t organisation_id, const std::string& client_id) {
  // Client "till" of organisations 1 and 2 gets "client:1:till" and "client:2:till".
  return "client:" + std::to_string(organisation_id) + ":" + client_id;
}

void Rooms::join(const std::vector<std::string>& rooms, const std::shared_ptr<Socket>& socket) {
  std::lock_guard lock(mutex_);
  auto& joined = rooms_of_[socket.get()];
  for (const std::string& room : rooms) {
    // Joining a room twice must not list the socket twice, or it would get each packet twice.
    if (std::find(joined.begin(), joined.end(), room) != joined.end()) continue;
    members_[room].push_back(socket);
    joined.push_back(room);
  }
}

// members_ owns its sockets through shared_ptr, so a joined socket stays alive until this runs. A
// socket that never joined is ignored.
void Rooms::leave_all(const Socket* socket) {
  std::lock_guard lock(mutex_);
  auto found = rooms_of_.find(socket);
  if (found == rooms_of_.end()) return;
  for (const std::string& room : found->second) {
    auto& list = members_[room];
    std::erase_if(list, [socket](const std::shared_ptr<Socket>& s) { return s.get() == socket; });
    // Empty rooms are removed so that empty() reports whether anyone has joined.
    if (list.empty()) members_.erase(room);
  }
  rooms_of_.erase(found);
}

void Rooms::send(const std::string& room, const Encoded& packet) const {
  std::lock_guard lock(mutex_);
  auto found = members_.find(room);
  if (found == members_.end()) return;
  // Runs with mutex_ held, so a member's send must not lead back into Rooms. EngineSession::send
  // posts its close instead of calling it, which keeps to this.
  for (const auto& socket : found->second) socket->send(packet);
}

bool Rooms::empty() const {
  std::lock_guard lock(mutex_);
  return members_.empty();
}

}  // namespace verbix::backend::realtime
