/*
 * Builds the address a request sends. Before '?', bytes are kept as they are, except those of 0x80
 * and above, which become %XX. The query is split at '&', and each name and value is unescaped and
 * then escaped again, with empty items dropped. Everything from '#' on is discarded.
 */
#include "request_address.h"

#include <cstring>
#include <string_view>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void percent(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes a query part stands for: '+' a blank, %XX the byte XX.
std::string unescaped(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' counts as an escape only when two hex digits follow it; a '%4' at the end or a '%zz'
    // is copied as it stands.
    const int high = i + 2 < s.size() && s[i] == '%' ? hex_value(s[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(s[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

void append_escaped(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       std::strchr("-._~", ch) != nullptr;
    // strchr also matches the terminating NUL, so without the c != 0 test a zero byte would pass
    // as plain.
    if (plain && c != 0)
      out += ch;
    else
      percent(out, c);
  }
}

}  // namespace

std::string request_address(const char* url) {
  std::string out;
  if (!url) return out;
  std::string_view link(url);
  link = link.substr(0, link.find('#'));
  const size_t question = link.find('?');
  for (const char ch : link.substr(0, question)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80)
      percent(out, c);
    else
      out += ch;
  }
  if (question == std::string_view::npos) return out;
  std::string_view query = link.substr(question + 1);
  bool first = true;
  // For example, the query "a+b%2Fc=x y&&k=" gives "?a%20b%2Fc=x%20y&k". A link ending in '?' gets
  // no '?' at all, because its only item is empty.
  while (!query.empty() || first) {
    const size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (!item.empty()) {
      out += first ? '?' : '&';
      first = false;
      const size_t eq = item.find('=');
      append_escaped(out, unescaped(item.substr(0, eq)));
      const std::string value = eq == std::string_view::npos ? std::string() : unescaped(item.substr(eq + 1));
      if (!value.empty()) {
        out += '=';
        append_escaped(out, value);
      }
    }
    if (amp == std::string_view::npos) break;
  }
  return out;
}
