#include "vandrilHTTP.h"

bool vandrilHTTP::SendAnalytics(const char* query) {
  // The web-service client arrives with the online services; until then nothing is sent.
  (void)query;
  return false;
}
