// A private CUPS scheduler for one test: its own configuration and spool in a
// temporary folder, listening only on a Unix socket there, with RAW queues
// whose device is a loopback socket the test listens on. CUPS_SERVER points
// this process (and the tools it runs) at it for the fixture's lifetime.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace verbix::test {

class PrivateCups {
 public:
  // False when cupsd is not installed on this machine.
  static bool available();
  PrivateCups();  // starts cupsd and waits until it answers
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // A RAW queue that sends each job to 127.0.0.1:port.
  void add_raw_queue(const std::string& name, std::uint16_t port);
  void set_default(const std::string& name);
  std::string socket_path() const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string previous_server_;
  bool had_previous_ = false;
};

// Runs a program with arguments and waits; returns its exit status (-1 when
// it could not start).
int run_program(const std::vector<std::string>& argv);

// Makes libcups in this process forget its cached server and connection.
void reset_cups_client();

}  // namespace verbix::test
