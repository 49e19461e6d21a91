#pragma once
// The address a request sends for a link: escaped byte by byte, never decoded as text, so
// that whatever bytes a server put into a link reach no decoder.
#include <string>

// The link with every byte of 0x80 and above percent-encoded; its query's names and values
// unescaped and escaped again (all but letters, digits and "-._~" as %XX, a blank as %20;
// an empty value leaves its name alone); a fragment dropped (it is never sent).
std::string request_address(const char* url);
