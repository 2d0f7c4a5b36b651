#include "core/photo_upload/upload_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>

#include "common/text.h"
#include "core/photo_upload/request_reader.h"
#include "core/photo_upload/response.h"
#include "core/photo_upload/router.h"

namespace verbix::photo_upload {

struct UploadServer::Shared {
  std::shared_ptr<SessionStore> sessions;
  std::chrono::milliseconds read_timeout;
  std::mutex mutex;
  std::condition_variable idle;
  std::set<int> open;  // sockets of connections being served
  bool stopping = false;
};

namespace {

// Thread names are cut to what the kernel keeps (15 bytes).
void name_thread(const char* name) {
  char cut[16] = {};
  for (std::size_t i = 0; i < sizeof cut - 1 && name[i] != '\0'; ++i) cut[i] = name[i];
  pthread_setname_np(pthread_self(), cut);
}

void set_timeout(int fd, int option, std::chrono::milliseconds ms) {
  timeval tv{.tv_sec = static_cast<time_t>(ms.count() / 1000),
             .tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the phone went away: nothing to tell it
    data.remove_prefix(static_cast<std::size_t>(n));
  }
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
    case ENETUNREACH:
    case EAGAIN: return true;
    default: return false;
  }
}

// Out of descriptors or memory: wait a moment for connections to finish.
bool accept_error_is_exhaustion(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

}  // namespace

void serve_connection(int fd, SessionStore& sessions, std::chrono::milliseconds read_timeout) {
  set_timeout(fd, SO_RCVTIMEO, read_timeout);
  // A phone that stops reading must not keep the thread forever either.
  set_timeout(fd, SO_SNDTIMEO, read_timeout);
  RequestReader reader;
  char buf[kReadSize];
  while (reader.state() == RequestReader::State::kHead ||
         reader.state() == RequestReader::State::kBody) {
    ssize_t n = ::recv(fd, buf, reader.next_read_size(), 0);
    if (n > 0) {
      reader.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    } else if (n == 0) {
      reader.end_of_stream();
    } else if (errno != EINTR) {
      reader.read_failed(system_text(errno));
    }
  }
  Response response = reader.state() == RequestReader::State::kDone
                          ? respond(reader.request(), sessions)
                          : text_response(reader.error().status, reader.error().message);
  write_all(fd, serialize(response));
  ::shutdown(fd, SHUT_WR);
}

std::expected<std::unique_ptr<UploadServer>, std::string> UploadServer::start(
    std::shared_ptr<SessionStore> sessions, std::chrono::milliseconds read_timeout) {
  auto failed = [](int err) {
    return std::unexpected("не удалось запустить загрузку фото: " + system_text(err));
  };
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return failed(errno);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = 0;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return failed(errno);
  if (::listen(fd.get(), kListenBacklog) != 0) return failed(errno);
  socklen_t len = sizeof addr;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return failed(errno);

  auto shared = std::make_shared<Shared>();
  shared->sessions = std::move(sessions);
  shared->read_timeout = read_timeout;
  std::unique_ptr<UploadServer> server(
      new UploadServer(std::move(fd), ntohs(addr.sin_port), std::move(shared)));
  try {
    server->thread_ = std::thread([s = server.get()] { s->accept_loop(); });
  } catch (const std::system_error& e) {
    return std::unexpected("не удалось запустить поток загрузки фото: " +
                           system_text(e.code().value()));
  }
  return server;
}

UploadServer::UploadServer(UniqueFd listener, std::uint16_t port, std::shared_ptr<Shared> shared)
    : listener_(std::move(listener)), port_(port), shared_(std::move(shared)) {}

UploadServer::~UploadServer() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  ::shutdown(listener_.get(), SHUT_RDWR);  // wakes accept
  if (thread_.joinable()) thread_.join();
  std::unique_lock lock(shared_->mutex);
  for (int fd : shared_->open) ::shutdown(fd, SHUT_RDWR);  // wakes reads
  shared_->idle.wait(lock, [&] { return shared_->open.empty(); });
}

void UploadServer::accept_loop() {
  name_thread("verbix-photo-upload");
  for (;;) {
    int c = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      int err = errno;
      {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping) return;
      }
      if (accept_error_is_transient(err)) continue;
      if (accept_error_is_exhaustion(err)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      return;  // the listener itself is broken
    }
    UniqueFd conn(c);
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->stopping) return;
      shared_->open.insert(c);
    }
    try {
      // Detached, but the server's destructor waits for it through `open`.
      std::thread([shared = shared_, conn = std::move(conn)]() mutable {
        name_thread("verbix-photo-request");
        serve_connection(conn.get(), *shared->sessions, shared->read_timeout);
        {
          std::lock_guard lock(shared->mutex);
          shared->open.erase(conn.get());
          conn.reset();
        }
        shared->idle.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // No thread for it: this connection is dropped (its socket closed with the lambda).
      std::lock_guard lock(shared_->mutex);
      shared_->open.erase(c);
    }
  }
}

}  // namespace verbix::photo_upload
