/*
 * Copies an HTTP GET body into a file on a worker thread. Start connects and checks the status on
 * the caller's thread, then moves the stream and the output file into a shared state whose Run
 * loop does the copying. The owner and the worker share only that state: atomics for progress,
 * cancel and failure, and an ended flag guarded by the mutex and signalled through the condition
 * variable that WaitEnd waits on.
 */
#include "http_transfer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <juce_core/juce_core.h>

struct http_transfer::state {
  std::unique_ptr<juce::WebInputStream> stream;
  std::unique_ptr<juce::FileOutputStream> out;
  std::atomic<int64_t> downloaded{0};
  std::atomic<int64_t> total{-1};
  std::atomic<bool> cancel{false};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable ended_cv;
  bool ended = false;  // guarded by mutex

  void Run() {
    // A read returns only when its piece is full or the body has ended, and the cancel flag
    // is seen between reads: pieces grow while data comes quickly and shrink when it
    // trickles, so a cancel is seen soon at any rate. (Small pieces alone would cost much
    // copying on fast transfers.)
    constexpr int kSmallest = 1024, kLargest = 256 * 1024;
    std::vector<char> buffer(kLargest);
    int piece = 4096;
    bool error = false;
    const int64_t expected = total;
    int64_t got = 0;
    while (!cancel) {
      int want = piece;
      // With a known length, the last read asks only for the rest. For example, expected 10000,
      // got 8192 and piece 8192 give want 1808; at got 10000, want is 0 and the loop ends without
      // another read.
      if (expected > 0) want = static_cast<int>(std::min<int64_t>(piece, expected - got));
      if (want <= 0) break;
      const auto started = std::chrono::steady_clock::now();
      const int n = stream->read(buffer.data(), want);
      const auto took = std::chrono::steady_clock::now() - started;
      // A read under 50 ms doubles the piece and one over 200 ms halves it, always within
      // 1024..262144. Starting from 4096, three fast reads reach 32768.
      if (took < std::chrono::milliseconds(50))
        piece = std::min(piece * 2, kLargest);
      else if (took > std::chrono::milliseconds(200))
        piece = std::max(piece / 2, kSmallest);
      if (n < 0 || stream->isError()) {
        error = true;
        break;
      }
      if (n == 0) {
        // An empty read counts as the end of the body only when the stream reports it is
        // exhausted.
        if (!stream->isExhausted()) error = true;
        break;
      }
      if (!out->write(buffer.data(), static_cast<size_t>(n))) {
        error = true;
        break;
      }
      got += n;
      downloaded = got;
    }
    out->flush();
    if (out->getStatus().failed()) error = true;
    // Both streams are closed on this thread before ended is set, so a waiter that sees the end
    // finds the file complete and closed.
    out.reset();
    stream.reset();
    if (cancel || got == 0 || (expected > 0 && got < expected)) error = true;
    // failed is stored before ended is set under the lock, so a caller that has seen Ended return
    // true reads the final value.
    failed = error;
    std::lock_guard<std::mutex> g(mutex);
    ended = true;
    ended_cv.notify_all();
  }
};

http_transfer::http_transfer() : s(std::make_shared<state>()) {}

http_transfer::~http_transfer() {
  Cancel();
  if (body.joinable()) body.join();
}

bool http_transfer::Start(const char* url, const char* file_path, int timeout_ms) {
  // The thread is joined only in the destructor, so each object starts at most once.
  if (body.joinable() || !url || !file_path) return false;
  auto stream = std::make_unique<juce::WebInputStream>(juce::URL(juce::String::fromUTF8(url)), false);
  stream->withConnectionTimeout(timeout_ms > 0 ? timeout_ms : 1);
  stream->withNumRedirectsToFollow(5);
  if (!stream->connect(nullptr) || stream->isError()) return false;
  const int status = stream->getStatusCode();
  if (status < 200 || status > 299) return false;

  juce::File file(juce::String::fromUTF8(file_path));
  // A juce::FileOutputStream writes after any existing content, so the old file is deleted first.
  file.deleteFile();
  auto out = std::make_unique<juce::FileOutputStream>(file, 0x8000);
  if (out->failedToOpen()) return false;

  s->total = stream->getTotalLength();
  s->stream = std::move(stream);
  s->out = std::move(out);
  try {
    body = std::thread([st = s] { st->Run(); });
  } catch (...) {
    s->out.reset();
    s->stream.reset();
    return false;
  }
  return true;
}

bool http_transfer::WaitEnd(int ms) {
  std::unique_lock<std::mutex> g(s->mutex);
  s->ended_cv.wait_for(g, std::chrono::milliseconds(ms > 0 ? ms : 0), [this] { return s->ended; });
  return s->ended;
}

bool http_transfer::Ended() const {
  std::lock_guard<std::mutex> g(s->mutex);
  return s->ended;
}

bool http_transfer::Failed() const { return s->failed; }
int64_t http_transfer::Downloaded() const { return s->downloaded; }
int64_t http_transfer::Total() const { return s->total; }
void http_transfer::Cancel() { s->cancel = true; }
