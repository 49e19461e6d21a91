#include "loopback_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Decodes a %XX escape only when two hex digits follow it, and turns '+' into a space. Anything
// else, a lone '%' included, is copied as it is. For example, "a%2Bb+c" becomes "a+b c".
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Gives the phrase for the status line; any other code gets the word "Status".
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Nine names. In ServeInstrument, position k answers idx k for the first eight and idx "1000" for
// the last.
constexpr const char* kDataFiles[] = {"Instrument.0.ZorbilTanqData", "Instrument.1.ZorbilTanqData",
                                      "Instrument.2.ZorbilTanqData", "Instrument.3.ZorbilTanqData",
                                      "Instrument.4.ZorbilTanqData", "Instrument.5.ZorbilTanqData",
                                      "Instrument.6.ZorbilTanqData", "Instrument.7.ZorbilTanqData",
                                      "v.145.ZorbilTanqData"};

}  // namespace

// ---- requests ----

std::vector<std::pair<std::string, std::string>> loopback_request::Params() const {
  std::vector<std::pair<std::string, std::string>> out;
  std::stringstream in(query);
  std::string item;
  // Splits on '&' and skips empty items; an item with no '=' gets an empty value. Order and
  // duplicate keys are kept.
  while (std::getline(in, item, '&')) {
    if (item.empty()) continue;
    auto eq = item.find('=');
    if (eq == std::string::npos)
      out.emplace_back(Unescape(item), "");
    else
      out.emplace_back(Unescape(item.substr(0, eq)), Unescape(item.substr(eq + 1)));
  }
  return out;
}

std::vector<std::string> loopback_request::Keys() const {
  std::vector<std::string> keys;
  // Reparses the query on each call.
  for (auto& [k, v] : Params()) keys.push_back(k);
  return keys;
}

// The first match wins. A missing key and an empty value both give "".
std::string loopback_request::Param(const std::string& key) const {
  for (auto& [k, v] : Params())
    if (k == key) return v;
  return "";
}

// ---- the service ----

loopback_service::~loopback_service() { Stop(); }

bool loopback_service::Start() {
  // A second Start while already listening keeps the current port.
  if (listen_fd >= 0) return true;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  // Lets a fresh bind reuse an address left in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then reads the chosen port back.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return false;
  }
  listen_fd = fd;
  port = ntohs(addr.sin_port);
  // Reset so the service can be started again after Stop.
  stopping = false;
  acceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

void loopback_service::Stop() {
  if (listen_fd < 0) return;
  // The acceptor is joined first, so no new worker or fd can be added while the lists are taken
  // below.
  stopping = true;
  if (acceptor.joinable()) acceptor.join();
  close(listen_fd);
  listen_fd = -1;
  std::list<worker> running;
  {
    std::lock_guard<std::mutex> g(mutex);
    // Shutting down every open connection wakes any worker blocked in poll, recv or send.
    for (int fd : open_fds) shutdown(fd, SHUT_RDWR);
    running.swap(workers);
  }
  // Joined outside the lock, since each worker takes the mutex at the end of Serve.
  for (auto& w : running) w.thread.join();
}

void loopback_service::JoinFinished() {
  std::list<worker> finished;
  {
    std::lock_guard<std::mutex> g(mutex);
    for (auto it = workers.begin(); it != workers.end();) {
      // next is taken before splice moves the current node into finished.
      auto next = std::next(it);
      if (it->done->load()) finished.splice(finished.end(), workers, it);
      it = next;
    }
  }
  // Joined outside the lock. Each of these threads has already set done after Serve, so the join
  // waits only for it to return.
  for (auto& w : finished) w.thread.join();
}

// Counts threads not yet joined, finished ones included, until the next JoinFinished.
std::size_t loopback_service::ConnectionThreads() const {
  std::lock_guard<std::mutex> g(mutex);
  return workers.size();
}

std::string loopback_service::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

void loopback_service::SetReply(const std::string& path, loopback_reply reply) {
  // The reply is copied into the handler, so every request to path gets the same reply.
  SetHandler(path, [reply](const loopback_request&) { return reply; });
}

void loopback_service::SetHandler(const std::string& path, handler h) {
  std::lock_guard<std::mutex> g(mutex);
  // Replaces any handler already registered at path.
  handlers[path] = std::move(h);
}

void loopback_service::ClearReplies() {
  std::lock_guard<std::mutex> g(mutex);
  handlers.clear();
}

void loopback_service::ServeInstrument(const std::string& dir) {
  for (const char* name : kDataFiles) {
    // dir is joined by concatenation. A file that cannot be read is served as an empty body.
    std::ifstream in(dir + name, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
      std::lock_guard<std::mutex> g(mutex);
      files[name] = body;
    }
    SetReply(std::string("/files/") + name, loopback_reply::Text(body));
  }
  SetHandler("/request_link.php", [this](const loopback_request& r) {
    const std::string idx = r.Param("idx");
    for (int k = 0; k < 9; ++k) {
      // k from 0 to 7 wants "0" to "7"; k equal to 8 wants "1000".
      const std::string want = k < 8 ? std::to_string(k) : "1000";
      if (idx == want) return loopback_reply::Text(FileUrl(kDataFiles[k]));
    }
    // Any other idx, a missing one included, gets an empty body.
    return loopback_reply::EmptyBody();
  });
  SetReply("/request_product.php", loopback_reply::Text("OK"));
}

std::string loopback_service::FileBody(const std::string& name) const {
  std::lock_guard<std::mutex> g(mutex);
  auto it = files.find(name);
  // An unknown name gives an empty string.
  return it == files.end() ? std::string() : it->second;
}

std::vector<loopback_request> loopback_service::Requests() const {
  std::lock_guard<std::mutex> g(mutex);
  // Returns a copy, so callers can read it while connections keep logging.
  return log;
}

void loopback_service::ClearLog() {
  std::lock_guard<std::mutex> g(mutex);
  log.clear();
}

int loopback_service::UnusedPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Returns 1 if no socket can be made or bound.
  if (fd < 0) return 1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);  // bound but never listening: from now on connections there are refused
  return port;
}

void loopback_service::AcceptLoop() {
  while (!stopping) {
    // A thread per connection, joined once it has served: a long run of requests never piles
    // up finished threads.
    JoinFinished();
    pollfd p{listen_fd, POLLIN, 0};
    // The 20 ms poll lets the loop notice stopping even when no connection arrives.
    if (poll(&p, 1, 20) <= 0) continue;
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Registering the fd and its worker under the lock lets Stop see either both or neither.
    std::lock_guard<std::mutex> g(mutex);
    open_fds.push_back(fd);
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers.push_back(worker{std::thread([this, fd, done] {
                               Serve(fd);
                               // Set after Serve has closed the fd, so JoinFinished only joins a
                               // thread that no longer uses it.
                               done->store(true);
                             }),
                             done});
  }
}

bool loopback_service::SendAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    // Checked before each send, so a stopping service gives up on a long body.
    if (stopping) return false;
    // MSG_NOSIGNAL turns a peer that has gone away into an error return instead of SIGPIPE.
    ssize_t k = send(fd, data, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    data += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

void loopback_service::Serve(int fd) {
  std::string head;
  char buf[4096];
  // Reads until the blank line that ends the head, 65536 bytes, a closed or failed connection, or
  // Stop. A client that sends nothing keeps this loop waiting until Stop.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stopping) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t k = recv(fd, buf, sizeof buf, 0);
    if (k <= 0) break;
    head.append(buf, static_cast<std::size_t>(k));
  }

  loopback_request req;
  {
    // Only the first line is parsed, method then target. path is the raw target before '?' and is
    // never unescaped.
    std::istringstream line(head.substr(0, head.find("\r\n")));
    line >> req.method >> req.target;
    auto q = req.target.find('?');
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
  }

  handler h;
  // A request with no method line is neither logged nor answered.
  if (!req.method.empty()) {
    std::lock_guard<std::mutex> g(mutex);
    log.push_back(req);
    auto it = handlers.find(req.path);
    if (it != handlers.end()) h = it->second;
  }

  loopback_reply reply;
  if (h) {
    reply = h(req);
  } else {
    // With no handler, the reply is a 404 with a small HTML body.
    reply.status = 404;
    reply.body = "<html><body>Not found</body></html>";
  }

  // Holds the connection until the client gives up or the service stops.
  auto hold = [&] {
    while (!stopping) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) > 0 && recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
  };
  // never_answer sends nothing and holds the connection until the client closes it.
  if (!req.method.empty() && reply.never_answer) {
    hold();
  } else if (!req.method.empty()) {
    std::string header = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
    header += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    // An announced_length of zero or more wins over the body size, so a reply can announce more
    // than it sends.
    if (reply.announced_length >= 0)
      header += "Content-Length: " + std::to_string(reply.announced_length) + "\r\n";
    else if (reply.send_length)
      header += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    if (!reply.location.empty()) header += "Location: " + reply.location + "\r\n";
    header += "\r\n";
    bool ok = SendAll(fd, header.data(), header.size());
    // close_after cuts the body short while the header still gives the full length; with
    // close_after = size - 1, the last byte never goes out.
    const std::size_t end = std::min(reply.close_after, reply.body.size());
    std::size_t pos = 0;
    while (ok && pos < end) {
      // With throttle_bytes 4096 and an end of 10000, pieces of 4096, 4096 and 1808 bytes go out.
      std::size_t piece = reply.throttle_bytes > 0 ? std::min<std::size_t>(reply.throttle_bytes, end - pos) : end - pos;
      ok = SendAll(fd, reply.body.data() + pos, piece);
      pos += piece;
      // Waits only between pieces, and in 5 ms steps so that Stop is noticed.
      if (ok && reply.throttle_ms > 0 && pos < end) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.throttle_ms);
        while (!stopping && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    // hold_open keeps the connection open after the body until the client closes it or Stop runs.
    if (ok && reply.hold_open) hold();
  }

  // Closing and removing the fd under the lock keeps Stop from shutting down a number that is
  // already closed or reused.
  std::lock_guard<std::mutex> g(mutex);
  shutdown(fd, SHUT_RDWR);
  close(fd);
  open_fds.erase(std::remove(open_fds.begin(), open_fds.end(), fd), open_fds.end());
}
