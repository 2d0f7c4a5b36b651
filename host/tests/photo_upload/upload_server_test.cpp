// The server under load and abuse, over real sockets on loopback. Addresses
// 127.0.0.2 and up stand for other machines on the shop network.
#include "core/photo_upload/upload_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "common/json.h"
#include "core/storage/document_store.h"
#include "loopback_client.h"
#include "support/temp_dir.h"

namespace verbix::photo_upload {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::exchange;
using test::LoopbackClient;
using test::parse_response;

std::string system_message(int err) {
  return std::error_code(err, std::system_category()).message();
}

std::string img(std::size_t size) {
  return "data:image/webp;base64," + std::string(size, 'Q');
}

std::string post(const std::string& id, const std::string& body) {
  return "POST /upload/" + id + " HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string get(const std::string& id) {
  return "GET /upload/" + id + " HTTP/1.1\r\n\r\n";
}

// Threads of this process; the most there can be when not even that can be
// looked at (no descriptor left).
std::size_t thread_count() {
  std::size_t n = 0;
  DIR* d = ::opendir("/proc/self/task");
  if (d == nullptr) return static_cast<std::size_t>(-1);
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n;
}

// A real till has the usual limit of 1 024 descriptors, whatever this machine allows.
struct DescriptorLimit {
  rlimit old{};
  explicit DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit tight = old;
    tight.rlim_cur = std::min(soft, old.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &tight);
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old); }
};

// Connections from one address that send the start of a head and then
// nothing, or one more byte every `drip` (every other connection).
class Flood {
 public:
  Flood(std::uint16_t port, const char* from, int count, std::chrono::milliseconds drip) {
    for (int i = 0; i < count; ++i) {
      UniqueFd fd = connect_quickly(port, from);
      if (!fd) continue;
      (void)!::send(fd.get(), "POST /upload/x HTTP/1.1\r\n", 25, MSG_NOSIGNAL);
      fds_.push_back(std::move(fd));
    }
    dripper_ = std::thread([this, drip] {
      while (!stop_) {
        for (std::size_t i = 0; i < fds_.size(); i += 2)
          (void)!::send(fds_[i].get(), "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(drip);
      }
    });
  }
  ~Flood() {
    stop_ = true;
    dripper_.join();
  }
  std::size_t opened() const { return fds_.size(); }

 private:
  // Gives up on a connection the server's backlog has no room for, instead of
  // waiting for the kernel's retries.
  static UniqueFd connect_quickly(std::uint16_t port, const char* from) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return {};
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      if (errno != EINPROGRESS) return {};
      pollfd p{fd.get(), POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      if (::poll(&p, 1, 200) != 1 ||
          ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
        return {};
    }
    return fd;
  }

  std::vector<UniqueFd> fds_;
  std::atomic<bool> stop_{false};
  std::thread dripper_;
};

struct PhotoServer : ::testing::Test {
  std::shared_ptr<SessionStore> sessions = std::make_shared<SessionStore>();
  std::unique_ptr<UploadServer> server;

  void start(ServerLimits limits = {}) {
    sessions->create("s1");
    sessions->create("s2");
    auto started = UploadServer::start(sessions, limits);
    ASSERT_TRUE(started.has_value()) << started.error();
    server = std::move(*started);
  }
  std::uint16_t port() const { return server->port(); }
};

TEST_F(PhotoServer, FloodFromOneAddressLeavesThePhoneAndTheTillTheirDescriptors) {
  DescriptorLimit usual(1024);
  start();
  const std::size_t threads_before = thread_count();
  Flood flood(port(), "127.0.0.2", 700, 100ms);
  ASSERT_GE(flood.opened(), 500u);

  // The phone opens the page and sends three photos, as quickly as ever.
  const auto began = Clock::now();
  int page = 0, upload = 0;
  try {
    page = exchange(port(), get("s1")).status;
    const json body = {{"imageDataUrls", {img(300000), img(300000), img(300000)}}};
    upload = exchange(port(), post("s1", body.dump())).status;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the phone was not served: " << e.what();
  }
  EXPECT_EQ(page, 200);
  EXPECT_EQ(upload, 200);
  EXPECT_LT(Clock::now() - began, 2s);
  EXPECT_EQ(sessions->consume("s1").value_or(std::vector<std::string>{}).size(), 3u);

  // No thread per connection: only the flood's own dripping thread is new.
  EXPECT_LE(thread_count(), threads_before + 1);

  // And the till's own files still open.
  verbix::test::TempDir home;
  const json offline = {{"queue", {1, 2, 3}}};
  auto written = storage::write_document(home / "data/offline-data.json", offline);
  EXPECT_TRUE(written.has_value()) << written.error();
  auto read = storage::read_document(home / "data/offline-data.json");
  EXPECT_EQ(read.value_or(json()), offline) << (read ? "" : read.error());
}

// Nothing but an upload to a live session needs the body: the rest is
// answered from the head while the 18 MiB are still on their way.
TEST_F(PhotoServer, RequestsThatNeedNoBodyAreAnsweredBeforeIt) {
  start({.read_timeout = 5s});
  struct Case {
    std::string head;
    int status;
    std::string body;
  };
  const std::string length = "Content-Length: 18874368\r\n\r\n";
  const Case cases[] = {
      {"POST /upload/unknown HTTP/1.1\r\n" + length, 404, "Session not found"},
      {"POST /elsewhere HTTP/1.1\r\n" + length, 404, "Not found"},
      {"OPTIONS /upload/s1 HTTP/1.1\r\n" + length, 204, ""},
      {"PUT /upload/s1 HTTP/1.1\r\n" + length, 405, "Method not allowed"},
  };
  for (const auto& c : cases) {
    const auto began = Clock::now();
    LoopbackClient client(port());
    client.send(c.head + std::string(64 * 1024, '{'));  // and the rest never comes
    auto r = parse_response(client.read_to_end(3s));
    EXPECT_EQ(r.status, c.status) << c.head;
    EXPECT_EQ(r.body, c.body) << c.head;
    EXPECT_LT(Clock::now() - began, 1s) << c.head;
  }
}

// A byte now and then resets no clock: head and body together get one deadline.
TEST_F(PhotoServer, TricklingRequestRunsOutOfTimeAsAWhole) {
  start({.read_timeout = 1s, .request_deadline = 2s});
  for (std::string head :
       {std::string("GET /upload/s1 HTTP/1.1\r\nX: "),
        std::string("POST /upload/s1 HTTP/1.1\r\nContent-Length: 500\r\n\r\n")}) {
    const auto began = Clock::now();
    LoopbackClient client(port());
    client.send(head);
    while (!client.has_answer(300ms) && Clock::now() - began < 6s) client.send("a");
    auto r = parse_response(client.read_to_end(1s));
    const auto took = Clock::now() - began;
    EXPECT_EQ(r.status, 400) << head;
    EXPECT_EQ(r.body, system_message(ETIMEDOUT)) << head;
    EXPECT_GE(took, 1900ms) << head;
    EXPECT_LT(took, 3500ms) << head;
  }
}

TEST_F(PhotoServer, UploadsBeyondTheLimitWaitForTheirTurn) {
  start({.max_uploads = 1});
  const std::string body = json{{"imageDataUrl", img(100)}}.dump();
  // The first upload has its slot and sends its body slowly.
  LoopbackClient first(port());
  const std::string first_request = post("s1", body);
  first.send(first_request.substr(0, first_request.size() - 20));

  LoopbackClient second(port(), "127.0.0.3");
  second.send(post("s2", body));
  second.finish_sending();
  EXPECT_FALSE(second.has_answer(500ms)) << "read while the only slot was taken";
  // Pages are not uploads: they are served all the same.
  EXPECT_EQ(exchange(port(), get("s2")).status, 200);

  first.send(first_request.substr(first_request.size() - 20));
  EXPECT_EQ(parse_response(first.read_to_end(2s)).status, 200);
  EXPECT_EQ(parse_response(second.read_to_end(2s)).status, 200);
  EXPECT_TRUE(sessions->consume("s2").has_value());
}

TEST_F(PhotoServer, ConnectionsAreCappedPerAddressAndInAll) {
  start({.max_connections = 4, .max_connections_per_peer = 2});
  // Two idle connections are all 127.0.0.2 gets; its third is closed at once.
  std::vector<std::unique_ptr<LoopbackClient>> idle;
  for (int i = 0; i < 2; ++i) {
    idle.push_back(std::make_unique<LoopbackClient>(port(), "127.0.0.2"));
    idle.back()->send("GET /");
  }
  LoopbackClient third(port(), "127.0.0.2");
  EXPECT_EQ(third.read_to_end(1s), "");
  EXPECT_EQ(exchange(port(), get("s1"), "127.0.0.3").status, 200);

  // With four held in all, a new connection waits in the backlog until one goes.
  for (int i = 0; i < 2; ++i) {
    idle.push_back(std::make_unique<LoopbackClient>(port(), "127.0.0.4"));
    idle.back()->send("GET /");
  }
  std::this_thread::sleep_for(100ms);
  LoopbackClient waiting(port(), "127.0.0.5");
  waiting.send(get("s1"));
  waiting.finish_sending();
  EXPECT_FALSE(waiting.has_answer(500ms));
  idle.front().reset();
  EXPECT_EQ(parse_response(waiting.read_to_end(2s)).status, 200);
}

}  // namespace
}  // namespace verbix::photo_upload
