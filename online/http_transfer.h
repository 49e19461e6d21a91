#pragma once
// One file transfer: the connection is made on the calling thread, the body is written on a
// thread of its own that the owner polls. Destroying the object cancels and joins it.
#include <cstdint>
#include <memory>
#include <thread>

class http_transfer {
 public:
  http_transfer();
  ~http_transfer();
  http_transfer(const http_transfer&) = delete;
  http_transfer& operator=(const http_transfer&) = delete;

  // Connects to url (GET) and starts writing the body into file_path. False when nothing
  // started: no connection within the time-out, a status other than 2xx, or no file.
  bool Start(const char* url, const char* file_path, int timeout_ms);
  // Waits up to ms for the end of the body; true once it has ended.
  bool WaitEnd(int ms);
  bool Ended() const;
  // Ended with an error: cut off, shorter than announced, empty, unwritable or cancelled.
  bool Failed() const;
  int64_t Downloaded() const;
  int64_t Total() const;  // -1 when the server did not say
  // Asks the body thread to stop at its next read.
  void Cancel();

 private:
  struct state;
  std::shared_ptr<state> s;
  std::thread body;
};
