// Servers on 127.0.0.1 for the hub link tests: a well-behaved HTTP server (cpp-httplib) that
// records what it receives, and a raw socket server that plays a script of bytes and pauses so
// that it can misbehave (no headers, stalled body, garbage, early close).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace qel::hub::testing {

struct ReceivedRequest {
  std::string method;
  std::string target;  // path with query, as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int remote_port = 0;

  bool has_header(const std::string& name) const;
  std::string header(const std::string& name) const;
  std::vector<std::string> header_names() const;
};

class HttpServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<ReceivedRequest> requests() const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
};

// A server answering every request with a fixed status, content type and body.
std::unique_ptr<HttpServer> answering(int status, std::string body,
                                      std::string content_type = "application/json");

struct Step {
  enum class Kind { send, pause, hold, close } kind;
  std::string bytes;
  int ms = 0;
  static Step send(std::string b) { return {Kind::send, std::move(b), 0}; }
  static Step pause(int ms) { return {Kind::pause, {}, ms}; }
  static Step hold() { return {Kind::hold, {}, 0}; }  // keep the connection open until stopped
  static Step close() { return {Kind::close, {}, 0}; }
};

class RawServer {
 public:
  // Listens on 127.0.0.1:port (0 = any free port). Each connection: read the request, then
  // play the script. Throws std::runtime_error when the port cannot be bound.
  explicit RawServer(std::vector<Step> script, std::uint16_t port = 0);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_.load(); }
  std::vector<std::string> requests() const;  // raw bytes of each request received

 private:
  void accept_loop();
  void serve(int fd);
  bool wait_ms(int ms);  // false when stopping

  std::vector<Step> script_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  std::vector<std::thread> workers_;
  std::vector<int> client_fds_;
  std::vector<std::string> requests_;
};

// A loopback port with nothing listening on it.
std::uint16_t closed_port();

}  // namespace qel::hub::testing
