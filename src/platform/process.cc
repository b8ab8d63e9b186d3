/*
 * Asks the kernel about this process and host, and probes another process with signal 0, which
 * delivers nothing.
 */
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace quorv {

int64_t OwnProcessId() { return getpid(); }

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool ProcessGone(int64_t pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace quorv
