// What the photo server allows itself and each client: the bounds that keep
// a flood of connections from starving the rest of the till.
#pragma once

#include <chrono>
#include <cstddef>

namespace verbix::photo_upload {

struct ServerLimits {
  // Open connections, far below the usual 1 024 descriptors, so storage and
  // the API bridge always have some left.
  std::size_t max_connections = 128;
  // From one address; a phone needs two or three. Beyond it a new connection
  // is closed at once, so one machine cannot take the slots of the others.
  std::size_t max_connections_per_peer = 16;
  // Upload bodies received or read at once; more wait their turn. Each can
  // hold 18 MiB.
  std::size_t max_uploads = 4;
  // Threads that read upload bodies.
  std::size_t workers = 2;
  // Silence allowed between two reads.
  std::chrono::milliseconds read_timeout{15000};
  // The whole request, head and body together: a slow drip of bytes cannot
  // hold a connection longer than this. Room for 18 MiB over poor Wi-Fi.
  std::chrono::milliseconds request_deadline{120000};
};

}  // namespace verbix::photo_upload
