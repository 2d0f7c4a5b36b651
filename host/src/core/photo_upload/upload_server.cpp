/*
 * Serves phone uploads from one poll thread that owns the sockets and a worker pool that runs the
 * requests. Each pass builds the poll set, takes finished answers, advances ready connections,
 * accepts new ones and then sweeps. A request head is either answered at once, given an upload
 * slot or queued for one; a complete request goes to a worker as a job. Workers touch no
 * connection: they push a response under finished_mutex_ and write the eventfd, so the connection
 * state itself needs no lock.
 */
#include "core/photo_upload/upload_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/text.h"
#include "core/photo_upload/connection.h"
#include "core/photo_upload/router.h"
#include "core/task_pool.h"

namespace verbix::photo_upload {
namespace {

using Clock = Connection::Clock;
using Phase = Connection::Phase;

// Out of descriptors or memory: accepting pauses this long, the rest goes on.
constexpr std::chrono::milliseconds kAcceptPause{50};

// Thread names are cut to what the kernel keeps (15 bytes).
void name_thread(const char* name) {
  // The zeroed buffer takes at most 15 characters, so a terminator remains; pthread_setname_np
  // rejects longer names instead of cutting them.
  char cut[16] = {};
  for (std::size_t i = 0; i < sizeof cut - 1 && name[i] != '\0'; ++i) cut[i] = name[i];
  pthread_setname_np(pthread_self(), cut);
}

// Errors after which accept can simply be called again: the failed connection
// is gone, the listener is fine.
bool accept_error_is_transient(int err) {
  switch (err) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH: return true;
    default: return false;
  }
}

// These leave the pending connection in the queue, so without the pause the listener would stay
// readable and poll would return at once, over and over.
bool accept_error_is_exhaustion(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

// Rounds up, since rounding down would turn 0.4 ms into 0 and make the loop spin until the
// deadline; 1.2 ms becomes 2. No deadline gives -1, an unlimited wait. The cap of 60,000 keeps the
// value in int range, and a longer wait merely costs extra passes.
int poll_timeout(Clock::time_point due, Clock::time_point now) {
  if (due == Clock::time_point::max()) return -1;
  if (due <= now) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, 60'000));
}

}  // namespace

// Owns the listener, the connections and the upload workers; one thread runs
// it. Workers hand their answers back through a queue and a wake-up event.
class UploadServer::Loop {
 public:
  // A worker count of 0 is raised to 1, otherwise dispatched requests would never be answered.
  Loop(UniqueFd listener, UniqueFd wake, std::shared_ptr<SessionStore> sessions,
       ServerLimits limits)
      : listener_(std::move(listener)),
        wake_(std::move(wake)),
        sessions_(std::move(sessions)),
        limits_(limits),
        workers_(std::max<std::size_t>(limits.workers, 1)) {}

  ~Loop() {
    // The flag is set before the wake-up: in the other order the loop could wake, still see false
    // and sleep in poll again.
    stopping_ = true;
    signal();
    if (thread_.joinable()) thread_.join();
  }

  void start() {
    thread_ = std::thread([this] { run(); });
  }

 private:
  void signal() {
    // An eventfd adds the 8-byte value to a counter. On a full counter the non-blocking write
    // fails, but then a wake-up is already pending.
    std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
  }

  void run() {
    name_thread("verbix-photo-upload");
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> ids;
    while (!stopping_) {
      Clock::time_point now = Clock::now();
      // The layout is positional: slot 0 is the wake event, slot 1 the listener when listening,
      // then the connections, whose ids sit in ids in the same order. At the connection cap the
      // listener is left out, so newcomers wait in the kernel's backlog.
      fds.assign({{wake_.get(), POLLIN, 0}});
      ids.clear();
      const bool listening =
          accepting_ && now >= accept_pause_end_ && connections_.size() < limits_.max_connections;
      if (listening) fds.push_back({listener_.get(), POLLIN, 0});
      Clock::time_point due = Clock::time_point::max();
      // Without this deadline nothing might wake poll to resume accepting after the pause.
      if (accepting_ && now < accept_pause_end_) due = accept_pause_end_;
      for (auto& [id, c] : connections_) {
        due = std::min(due, c.due());
        int events = c.poll_events();
        if (events < 0) continue;
        fds.push_back({c.fd(), static_cast<short>(events), 0});
        ids.push_back(id);
      }
      if (::poll(fds.data(), fds.size(), poll_timeout(due, now)) < 0 && errno != EINTR) return;

      now = Clock::now();
      if (fds[0].revents != 0) {
        // Reading resets the counter, so several signals may arrive as one; take_finished
        // therefore empties the whole queue. An answer pushed after that signals again.
        std::uint64_t count;
        (void)!::read(wake_.get(), &count, sizeof count);
        take_finished(now);
      }
      const std::size_t first = listening ? 2 : 1;
      for (std::size_t i = first; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        // With the listener in slot 1, fds[4] belongs to ids[2]; without it, to ids[3].
        auto it = connections_.find(ids[i - first]);
        if (it != connections_.end()) on_ready(it->first, it->second, now);
      }
      if (listening && fds[1].revents != 0) accept_ready(now);
      sweep(now);
    }
  }

  void accept_ready(Clock::time_point now) {
    while (connections_.size() < limits_.max_connections) {
      sockaddr_in addr{};
      socklen_t len = sizeof addr;
      int c = ::accept4(listener_.get(), reinterpret_cast<sockaddr*>(&addr), &len,
                        SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c < 0) {
        int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK) return;
        if (accept_error_is_transient(err)) continue;
        if (accept_error_is_exhaustion(err)) {
          accept_pause_end_ = now + kAcceptPause;
        } else {
          accepting_ = false;  // the listener itself is broken
        }
        return;
      }
      UniqueFd fd(c);
      const std::uint32_t peer = addr.sin_addr.s_addr;
      std::size_t& from_peer = per_peer_[peer];
      if (from_peer >= limits_.max_connections_per_peer) continue;  // closed right here
      ++from_peer;
      // Ids only grow and are not reused, so a late answer for a closed connection cannot reach a
      // newer one.
      connections_.emplace(next_id_++, Connection(std::move(fd), peer, now, limits_));
    }
  }

  void on_ready(std::uint64_t id, Connection& c, Clock::time_point now) {
    switch (c.phase()) {
      case Phase::kReading:
        c.read(now);
        after_read(id, c, now);
        break;
      case Phase::kWaitingForSlot: c.close(); break;  // an error or a hang-up
      case Phase::kWriting: c.write(now); break;
      case Phase::kDraining: c.drain(); break;
      default: break;
    }
  }

  void after_read(std::uint64_t id, Connection& c, Clock::time_point now) {
    RequestReader& reader = c.reader();
    switch (reader.state()) {
      case RequestReader::State::kHeadRead: {
        const Request& head = reader.request();
        if (auto early = answer_head(head.method, head.target, *sessions_)) {
          c.answer(*early, now);
        } else if (uploads_ < limits_.max_uploads) {
          start_upload(id, c, now);
        } else {
          c.wait_for_slot();
          waiting_.push_back(id);
        }
        break;
      }
      case RequestReader::State::kDone: dispatch(id, c); break;
      case RequestReader::State::kFailed:
        c.answer(text_response(reader.error().status, reader.error().message), now);
        break;
      default: break;
    }
  }

  void start_upload(std::uint64_t id, Connection& c, Clock::time_point now) {
    // The slot is counted before the body is read and stays taken until sweep sees the connection
    // past reading and working.
    ++uploads_;
    c.holds_slot = true;
    c.read_body(now);
    // If the body is already complete, no further input need arrive to bring the loop back to
    // after_read, so the job is posted here.
    if (c.reader().state() == RequestReader::State::kDone) dispatch(id, c);
  }

  void dispatch(std::uint64_t id, Connection& c) {
    c.start_work();
    // The job owns the request and carries the id, not a reference, because the connection may be
    // erased while the worker runs.
    workers_.post([this, id, request = c.reader().take_request()] {
      Response response;
      try {
        response = respond(request, *sessions_);
      } catch (const std::exception&) {  // out of memory while reading the body
        // An exception must not skip the hand-over below: the connection would be left waiting for
        // an answer with its slot taken.
        response = text_response(500, "Server state unavailable");
      }
      {
        std::lock_guard lock(finished_mutex_);
        finished_.emplace_back(id, std::move(response));
      }
      signal();
    });
  }

  void take_finished(Clock::time_point now) {
    std::vector<std::pair<std::uint64_t, Response>> done;
    {
      std::lock_guard lock(finished_mutex_);
      done.swap(finished_);
    }
    for (auto& [id, response] : done) {
      auto it = connections_.find(id);
      if (it != connections_.end() && it->second.phase() == Phase::kWorking)
        it->second.answer(response, now);
    }
  }

  // Time-outs, freed upload slots, closed connections; then waiting uploads
  // take the free slots in the order they came.
  void sweep(Clock::time_point now) {
    for (auto it = connections_.begin(); it != connections_.end();) {
      Connection& c = it->second;
      c.expire(now);
      const bool uploading = c.phase() == Phase::kReading || c.phase() == Phase::kWorking;
      // Clearing holds_slot together with the decrement makes each slot count down once, although
      // sweep may see the connection on many passes.
      if (c.holds_slot && !uploading) {
        c.holds_slot = false;
        --uploads_;
      }
      if (c.phase() != Phase::kClosed) {
        ++it;
        continue;
      }
      if (auto peer = per_peer_.find(c.peer()); peer != per_peer_.end() && --peer->second == 0)
        per_peer_.erase(peer);
      it = connections_.erase(it);
    }
    // Runs after the loop above so that slots freed in this pass are reused at once. Ids of
    // connections closed while waiting are dropped here: with 7 and 9 waiting and 7 gone, one free
    // slot goes to 9.
    while (uploads_ < limits_.max_uploads && !waiting_.empty()) {
      auto it = connections_.find(waiting_.front());
      waiting_.pop_front();
      if (it != connections_.end() && it->second.phase() == Phase::kWaitingForSlot)
        start_upload(it->first, it->second, now);
    }
  }

  UniqueFd listener_;
  UniqueFd wake_;  // an eventfd: a worker finished, or the server stops
  std::shared_ptr<SessionStore> sessions_;
  const ServerLimits limits_;
  std::map<std::uint64_t, Connection> connections_;  // by arrival
  std::map<std::uint32_t, std::size_t> per_peer_;    // open connections per IPv4 address
  std::deque<std::uint64_t> waiting_;                // uploads waiting for a slot
  std::size_t uploads_ = 0;
  std::uint64_t next_id_ = 1;
  bool accepting_ = true;
  Clock::time_point accept_pause_end_{};
  std::atomic<bool> stopping_{false};
  std::mutex finished_mutex_;
  std::vector<std::pair<std::uint64_t, Response>> finished_;
  std::thread thread_;
  // Last, so it is gone first: its remaining jobs still report into the queue above.
  TaskPool workers_;
};

std::expected<std::unique_ptr<UploadServer>, std::string> UploadServer::start(
    std::shared_ptr<SessionStore> sessions, ServerLimits limits) {
  auto failed = [](int err) {
    return std::unexpected("не удалось запустить загрузку фото: " + system_text(err));
  };
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return failed(errno);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the kernel choose; getsockname below reads the choice back for port().
  addr.sin_port = 0;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return failed(errno);
  if (::listen(fd.get(), kListenBacklog) != 0) return failed(errno);
  socklen_t len = sizeof addr;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return failed(errno);
  UniqueFd wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake) return failed(errno);

  const auto thread_failed = [](int err) {
    return std::unexpected("не удалось запустить поток загрузки фото: " + system_text(err));
  };
  try {
    auto loop = std::make_unique<Loop>(std::move(fd), std::move(wake), std::move(sessions), limits);
    loop->start();
    return std::unique_ptr<UploadServer>(new UploadServer(ntohs(addr.sin_port), std::move(loop)));
  } catch (const std::system_error& e) {
    return thread_failed(e.code().value());
  }
}

UploadServer::UploadServer(std::uint16_t port, std::unique_ptr<Loop> loop)
    : port_(port), loop_(std::move(loop)) {}

// Defined here, where Loop is a complete type; destroying loop_ stops and joins the thread.
UploadServer::~UploadServer() = default;

}  // namespace verbix::photo_upload
