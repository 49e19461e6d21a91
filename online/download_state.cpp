#include "download_state.h"

#include <cstring>

void download_state::SetMessage(const char* text) {
  if (!text) text = "";
  size_t n = strnlen(text, kMessageSize - 1);
  std::memcpy(message, text, n);
  message[n] = 0;
}

download_state& process_download_state() {
  static download_state state;
  return state;
}
