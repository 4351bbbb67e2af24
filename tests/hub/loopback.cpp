/*
 * Runs two kinds of loopback server for tests, each on background threads that live until its
 * destructor joins them. HttpServer lets cpp-httplib parse the traffic, stores a copy of each GET
 * or POST, then calls the handler. RawServer accepts on one thread and gives each connection a
 * worker, which reads one request, stores its raw bytes and plays the shared script. In both, a
 * mutex guards the stored requests and requests() returns a copy, so a test can look at them while
 * the server runs.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <stdexcept>

namespace qel::hub::testing {
namespace {

// Header names compare without regard to case. Passing both end iterators makes names of different
// length unequal instead of reading past the shorter one, and the casts keep negative char values
// out of tolower, where they are undefined.
bool same_name(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

int bind_loopback(std::uint16_t port, std::uint16_t& bound) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  // With port 0 the kernel chooses the port at bind, so the real number has to be read back from
  // the socket.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  bound = ntohs(addr.sin_port);
  return fd;
}

// Length of a request whose head is complete in `data`, or 0 while more is needed.
std::size_t request_length(const std::string& data) {
  const auto end = data.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  std::size_t body = 0;
  std::string head = data.substr(0, end);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The leading CRLF ties the match to the start of a header line. The pattern is 17 characters
  // long, and stoul skips the blank after it and stops at the next CR.
  if (const auto at = head.find("\r\ncontent-length:"); at != std::string::npos) {
    body = std::stoul(head.substr(at + 17));
  }
  // With the blank line found at 40 and a content length of 5, the total is 40 + 4 + 5 = 49, so 45
  // bytes of data still give 0.
  const std::size_t total = end + 4 + body;
  return data.size() >= total ? total : 0;
}

}  // namespace

bool ReceivedRequest::has_header(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return same_name(h.first, name); });
}

// The first match wins. A missing header and an empty one both give an empty string; has_header
// tells them apart.
std::string ReceivedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) return value;
  }
  return {};
}

// Sorted bytewise so that tests can compare the list whatever the arrival order; repeated names
// stay repeated and keep their case.
std::vector<std::string> ReceivedRequest::header_names() const {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  std::sort(names.begin(), names.end());
  return names;
}

HttpServer::HttpServer(Handler handler) {
  auto record_and_answer = [this, handler](const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest r;
    r.method = req.method;
    r.target = req.target;
    for (const auto& h : req.headers) {
      // cpp-httplib files the peer's addresses among the headers; they were never sent.
      static const std::set<std::string> pseudo = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};
      if (!pseudo.count(h.first)) r.headers.emplace_back(h.first, h.second);
    }
    r.body = req.body;
    r.remote_port = req.remote_port;
    {
      // Stored before the handler runs, so a client that has its answer can rely on finding its
      // request in requests(). The lock is released first, which lets a handler call requests()
      // itself.
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(r));
    }
    handler(req, res);
  };
  server_.Get(".*", record_and_answer);
  server_.Post(".*", record_and_answer);
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
  // The port is already bound here, and the wait below holds the constructor back until the server
  // is running.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpServer::~HttpServer() {
  server_.stop();
  thread_.join();
}

std::vector<ReceivedRequest> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::unique_ptr<HttpServer> answering(int status, std::string body, std::string content_type) {
  return std::make_unique<HttpServer>(
      [status, body = std::move(body), type = std::move(content_type)](const httplib::Request&,
                                                                        httplib::Response& res) {
        res.status = status;
        res.set_content(body, type.c_str());
      });
}

RawServer::RawServer(std::vector<Step> script, std::uint16_t port) : script_(std::move(script)) {
  // Binding comes before the thread starts, so a failure throws with no thread to join, and port_
  // is set before accept_loop runs.
  listen_fd_ = bind_loopback(port, port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

RawServer::~RawServer() {
  stopping_ = true;
  stop_cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  // Once the acceptor is joined, workers_ can no longer grow and the loop below needs no lock.
  // Holding the mutex there would deadlock, since serve takes it before it returns.
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (const int fd : client_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : workers_) t.join();
  ::close(listen_fd_);
}

std::vector<std::string> RawServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawServer::accept_loop() {
  while (!stopping_) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Shutting down the listening socket in the destructor makes accept4 fail; stopping_ tells
      // that apart from other errors, which are retried.
      if (stopping_) return;
      continue;
    }
    ++connections_;
    std::lock_guard lock(mutex_);
    client_fds_.push_back(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

bool RawServer::wait_ms(int ms) {
  std::unique_lock lock(mutex_);
  // wait_for returns the predicate's value, so this is true only when the full time passed without
  // a stop.
  return !stop_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void RawServer::serve(int fd) {
  std::string data;
  char buffer[16384];
  while (!stopping_ && request_length(data) == 0) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms limit brings a silent connection back to the stopping_ check.
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    // An incomplete request is stored too, as when the client closes early.
    requests_.push_back(data);
  }
  for (const Step& step : script_) {
    if (stopping_) break;
    switch (step.kind) {
      case Step::Kind::send:
        ::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
        break;
      case Step::Kind::pause:
        if (!wait_ms(step.ms)) break;
        break;
      case Step::Kind::hold: {
        std::unique_lock lock(mutex_);
        stop_cv_.wait(lock, [this] { return stopping_.load(); });
        break;
      }
      case Step::Kind::close:
        ::shutdown(fd, SHUT_RDWR);
        break;
    }
  }
  // Let the client read what was sent before the socket goes away.
  ::shutdown(fd, SHUT_WR);
  std::lock_guard lock(mutex_);
  // Removed under the same lock that covers the close, so the destructor cannot shut down a
  // descriptor number that has since been reused.
  client_fds_.erase(std::remove(client_fds_.begin(), client_fds_.end(), fd), client_fds_.end());
  ::close(fd);
}

// Borrows a free port from the kernel and gives it up at once; the number stays closed only until
// some other socket takes it.
std::uint16_t closed_port() {
  std::uint16_t port = 0;
  const int fd = bind_loopback(0, port);
  ::close(fd);
  return port;
}

}  // namespace qel::hub::testing
