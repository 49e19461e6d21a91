#pragma once
// A small web service on 127.0.0.1 for the online tests: it answers GET requests per path
// with replies the test sets, logs every request, and can misbehave on purpose (empty body,
// error status, no length, throttled, closed early, never answering, redirecting). A refused
// connection is a port nobody listens on (UnusedPort).
#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct loopback_reply {
  int status = 200;
  std::string body;
  bool send_length = true;           // false: no Content-Length, the end of the body is the close
  std::size_t close_after = std::string::npos;  // body bytes sent before the connection is cut
  int throttle_bytes = 0;            // > 0: the body goes out in pieces of this size ...
  int throttle_ms = 0;               // ... with this pause after each
  bool never_answer = false;         // reads the request and sends nothing until Stop
  bool hold_open = false;            // after what was sent, keeps the connection open, silent
  std::string location;              // sent as a Location header when not empty
  long long announced_length = -1;   // >= 0: the Content-Length sent, whatever the body holds

  static loopback_reply Text(std::string text) {
    loopback_reply r;
    r.body = std::move(text);
    return r;
  }
  static loopback_reply EmptyBody() { return loopback_reply(); }
  static loopback_reply ErrorStatus(int status = 500) {
    loopback_reply r;
    r.status = status;
    r.body = "<html><body>Internal error</body></html>";
    return r;
  }
  static loopback_reply NoLength(std::string body) {
    loopback_reply r = Text(std::move(body));
    r.send_length = false;
    return r;
  }
  static loopback_reply Throttled(std::string body, int bytes = 4096, int ms = 40) {
    loopback_reply r = Text(std::move(body));
    r.throttle_bytes = bytes;
    r.throttle_ms = ms;
    return r;
  }
  static loopback_reply ClosedEarly(std::string body) {
    loopback_reply r = Text(std::move(body));
    r.close_after = r.body.size() / 2;
    return r;
  }
  // Sends the header and the first `after` bytes, then nothing more, connection kept open.
  static loopback_reply Stalled(std::string body, std::size_t after) {
    loopback_reply r = Text(std::move(body));
    r.close_after = after;
    r.hold_open = true;
    return r;
  }
  static loopback_reply Redirect(std::string to, int status = 302) {
    loopback_reply r;
    r.status = status;
    r.location = std::move(to);
    return r;
  }
  // Announces a body of `length` bytes, sends none and keeps the connection open.
  static loopback_reply Announcing(long long length) {
    loopback_reply r;
    r.announced_length = length;
    r.hold_open = true;
    return r;
  }
  static loopback_reply NeverAnswer() {
    loopback_reply r;
    r.never_answer = true;
    return r;
  }
};

struct loopback_request {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // before '?'
  std::string query;   // after '?', as sent (still escaped)
  // The query's keys and values in order, unescaped.
  std::vector<std::pair<std::string, std::string>> Params() const;
  std::vector<std::string> Keys() const;
  std::string Param(const std::string& key) const;
};

class loopback_service {
 public:
  using handler = std::function<loopback_reply(const loopback_request&)>;

  loopback_service() = default;
  ~loopback_service();
  loopback_service(const loopback_service&) = delete;
  loopback_service& operator=(const loopback_service&) = delete;

  // Listens on 127.0.0.1 at a port the system chooses. False when it could not.
  bool Start();
  // Cuts every open connection (also those that never answer) and joins all threads.
  void Stop();
  int Port() const { return port; }
  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const;

  // Replies by path ("/request_link.php"); a handler sees the whole request. Paths without
  // a reply get 404.
  void SetReply(const std::string& path, loopback_reply reply);
  void SetHandler(const std::string& path, handler h);
  void ClearReplies();

  // Serves the data files of folder dir (read now) under "/files/NAME", and answers the link
  // request with BaseUrl() + "files/NAME" for idx 0..7 and 1000. Replies set for a file path
  // afterwards replace that file's reply; the content stays available through FileBody.
  void ServeInstrument(const std::string& dir);
  std::string FileBody(const std::string& name) const;
  // The link the service hands out for a file name.
  std::string FileUrl(const std::string& name) const { return BaseUrl() + "files/" + name; }

  // Connection threads not yet joined: those still serving, and finished ones the service
  // has not reaped yet (it joins them as it accepts the next connection, or within 20 ms).
  std::size_t ConnectionThreads() const;

  // Every request in order of arrival.
  std::vector<loopback_request> Requests() const;
  void ClearLog();

  // A port on 127.0.0.1 where nothing listens: connecting is refused.
  static int UnusedPort();

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool SendAll(int fd, const char* data, std::size_t n);

  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mutex;  // guards everything below
  std::map<std::string, handler> handlers;
  std::map<std::string, std::string> files;
  std::vector<loopback_request> log;
  struct worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<worker> workers;
  // Joins the connection threads that have finished.
  void JoinFinished();
  std::vector<int> open_fds;
};
