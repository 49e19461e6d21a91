/* A name lookup that answers late: preloaded into a test process, getaddrinfo for the name in
   VARNIX_SLOW_HOST sleeps VARNIX_SLOW_SECONDS (default 10) and then resolves 127.0.0.1. Every
   other name goes to the system's own lookup. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*lookup_fn)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

static char slow_host[256];
static int slow_seconds = 10;

__attribute__((constructor)) static void read_settings(void) {
  const char* host = getenv("VARNIX_SLOW_HOST");
  const char* seconds = getenv("VARNIX_SLOW_SECONDS");
  if (host) strncpy(slow_host, host, sizeof slow_host - 1);
  if (seconds) slow_seconds = atoi(seconds);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
  lookup_fn system_lookup = (lookup_fn)dlsym(RTLD_NEXT, "getaddrinfo");
  if (!system_lookup) return EAI_FAIL;
  if (node && slow_host[0] && strcmp(node, slow_host) == 0) {
    struct timespec left = {slow_seconds, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    node = "127.0.0.1";
  }
  return system_lookup(node, service, hints, res);
}
