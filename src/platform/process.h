// This process, this host, and whether another process still exists: what a mailer's busy flag
// names, so that a flag left by a killed run can be told from one a living program holds.
#pragma once

#include <cstdint>
#include <string>

namespace quorv {

int64_t OwnProcessId();

// The host's name, or empty when it has none.
std::string HostName();

// True only when no process `pid` exists. A process that exists, or one we may not signal, may
// still hold what it took.
bool ProcessGone(int64_t pid);

}  // namespace quorv
