// A connection that asked to become a WebSocket, handed over whole: the
// request as read, the socket, and any bytes already read past the request.
// The module that takes it owns the connection from then on.
#pragma once

#include "http/asio.h"

namespace verbix::backend {

struct Upgrade {
  http::request<http::string_body> request;
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
};

}  // namespace verbix::backend
