#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/breaks.h"
#include "platform/dos_error.h"
#include "platform/host_path.h"
#include "platform/path_cache.h"
#include "platform/renderer.h"

namespace quorv {
namespace {

int64_t MonotonicMilliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The limits a child starts with: a write past the size limit fails with EFBIG instead of
// killing the child (SIGXFSZ is ignored by the run, which the child inherits), and no core is
// dumped into WORK. A started program inherits the soft limits; the run holds them only for the
// moment of the start, with every signal held off, so that nothing of its own meets them.
class ChildStartLimits {
 public:
  explicit ChildStartLimits(const ChildLimits& limits) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &mask_);
    for (Limit& limit : limits_) {
      if (getrlimit(limit.resource, &limit.before) != 0) continue;
      rlimit child = limit.before;
      const rlim_t wanted =
          limit.resource == RLIMIT_FSIZE ? static_cast<rlim_t>(limits.fileSizeBytes) : 0;
      child.rlim_cur = std::min(wanted, limit.before.rlim_max);
      limit.set = setrlimit(limit.resource, &child) == 0;
    }
  }
  ~ChildStartLimits() {
    for (const Limit& limit : limits_) {
      if (limit.set) setrlimit(limit.resource, &limit.before);
    }
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }
  ChildStartLimits(const ChildStartLimits&) = delete;
  ChildStartLimits& operator=(const ChildStartLimits&) = delete;

 private:
  struct Limit {
    int resource;
    rlimit before = {};
    bool set = false;
  };
  Limit limits_[2] = {{RLIMIT_FSIZE}, {RLIMIT_CORE}};
  sigset_t mask_;
};

// Starts `program` with standard input from `input` and its output and errors into `output`, in a
// session of its own (no controlling terminal: nothing can ask the operator for a password), with
// no signal held off and SIGPIPE at its default. The start shares the run's memory until the
// program runs (no copy of the run's pages is made, as a fork would); a program that cannot be run
// gives its errno back. 0 or that errno.
int StartChild(const char* program, char* const* argv, int input, int output,
               const ChildLimits& limits, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int error = posix_spawn_file_actions_init(&actions)) return error;
  if (int error = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return error;
  }
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  int error = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  if (error == 0) error = posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  if (error == 0) {
    error = posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (error == 0) error = posix_spawnattr_setsigmask(&attributes, &none);
  if (error == 0) error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) {
    ChildStartLimits held(limits);
    error = posix_spawn(pid, program, &actions, &attributes, argv, environ);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// The started child until it is reaped: whatever way the wait is left (an exception from the
// output callback included), the process group is killed and the child reaped.
class StartedChild {
 public:
  StartedChild(pid_t pid, int output) : pid_(pid), output_(output) {}
  ~StartedChild() {
    Finish();
    CloseIfOpen(exitFd_);
  }
  StartedChild(const StartedChild&) = delete;
  StartedChild& operator=(const StartedChild&) = delete;

  int output() const { return output_; }
  bool outputOpen() const { return output_ >= 0; }
  void CloseOutput() { CloseIfOpen(output_); }

  // True once the child has ended; it is left unreaped, so that its process group (which bears
  // its number) cannot be taken by another process before the group is killed.
  bool Ended() {
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      return errno != EINTR;  // ECHILD: nothing to wait for any more
    }
    return info.si_pid == pid_;
  }

  // Waits at most `milliseconds` for the child to end, or for a signal. Without a descriptor for
  // the child's end (a kernel before 5.3) it looks again after a short sleep.
  void WaitForEnd(int milliseconds) {
    if (exitFd_ == -1) {
      exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
      if (exitFd_ < 0) exitFd_ = -2;
    }
    if (exitFd_ >= 0) {
      pollfd pfd = {exitFd_, POLLIN, 0};
      poll(&pfd, 1, milliseconds);
    } else {
      poll(nullptr, 0, milliseconds < 10 ? milliseconds : 10);
    }
  }

  // Kills the process group, drains what is left in the pipe into `output` (if given), reaps the
  // child and closes the pipe.
  void Finish(const ChildOutput* drain = nullptr) {
    if (pid_ <= 0) return;
    BreakDeferral clean;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    if (drain != nullptr) {
      // Only processes that left the group can hold the pipe now; wait for them no longer than
      // a moment.
      int64_t until = MonotonicMilliseconds() + 1000;
      char buffer[4096];
      while (output_ >= 0 && MonotonicMilliseconds() < until) {
        pollfd pfd = {output_, POLLIN, 0};
        if (poll(&pfd, 1, 100) <= 0) continue;
        ssize_t n = read(output_, buffer, sizeof buffer);
        if (n > 0) {
          (*drain)(std::string_view(buffer, static_cast<size_t>(n)));
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
    }
    CloseIfOpen(output_);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_;
  int output_;
  int exitFd_ = -1;  // the child's pidfd; -1 not asked for yet, -2 not to be had
};

}  // namespace

ChildResult RunChild(std::string_view program, const std::vector<std::string>& arguments,
                     const ChildOutput& output, const ChildLimits& limits) {
  ChildResult result;
  CheckBreak();
  // The child may change any directory: what was checked before it is checked again after it.
  struct WaitEnds {
    ~WaitEnds() { ProgramPathCache().WaitEnded(); }
  } waitEnds;
  HostPath host = ToHostPath(program);
  if (host.error != 0) {
    result.end = ChildEnd::kNotStarted;
    result.startError = host.error;
    return result;
  }
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  // argv[0] is the program as the host names it: a Linux program may look at its own name.
  words.push_back(host.path);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int pipeOut[2] = {-1, -1};
  if (input < 0 || pipe2(pipeOut, O_CLOEXEC) != 0) {
    int err = errno;
    CloseIfOpen(input);
    result.end = ChildEnd::kNotStarted;
    result.startError = DosErrorFromErrno(err, IoOp::kOther, host.path);
    return result;
  }

  // What the console wrote so far comes before whatever the child writes to the same file.
  FlushStandardOutput();
  pid_t pid = -1;
  const int startError = StartChild(host.path.c_str(), argv.data(), input, pipeOut[1], limits, &pid);
  close(input);
  close(pipeOut[1]);
  if (startError != 0) {
    close(pipeOut[0]);
    result.end = ChildEnd::kNotStarted;
    result.startError = DosErrorFromErrno(startError, IoOp::kOpen, host.path);
    return result;
  }

  StartedChild child(pid, pipeOut[0]);
  {
    BreakDeferral waiting;
    const int64_t deadline = MonotonicMilliseconds() + static_cast<int64_t>(limits.seconds) * 1000;
    char buffer[4096];
    for (;;) {
      if (BreakPending()) {
        result.end = ChildEnd::kInterrupted;
        break;
      }
      int64_t left = deadline - MonotonicMilliseconds();
      if (left <= 0) {
        result.end = ChildEnd::kTimedOut;
        break;
      }
      int wait = static_cast<int>(left < 100 ? left : 100);
      if (child.outputOpen()) {
        pollfd pfd = {child.output(), POLLIN, 0};
        if (poll(&pfd, 1, wait) > 0) {
          ssize_t n = read(child.output(), buffer, sizeof buffer);
          if (n > 0) {
            output(std::string_view(buffer, static_cast<size_t>(n)));
          } else if (n == 0 || errno != EINTR) {
            child.CloseOutput();
          }
        }
      } else {
        // The child closed its output but has not ended yet (it is about to, as a rule).
        child.WaitForEnd(wait);
      }
      if (child.Ended()) {
        result.end = ChildEnd::kExited;
        break;
      }
    }
    // What an ended child wrote last is still shown; a killed child's rest is not wanted.
    child.Finish(result.end == ChildEnd::kExited ? &output : nullptr);
  }
  if (result.end == ChildEnd::kInterrupted) CheckBreak();
  return result;
}

namespace {

bool IsRunnableHostFile(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::access(hostPath.c_str(), X_OK) == 0;
}

}  // namespace

bool IsRunnableProgram(std::string_view program) {
  HostPath host = ToHostPath(program);
  return host.error == 0 && IsRunnableHostFile(host.path);
}

std::string FindOnHostSearchPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty() || name.find('/') != std::string_view::npos) return {};
  const std::string_view dirs(path);
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string_view dir = dirs.substr(start, end - start);
    // An empty entry means the current directory to a shell; it is no full path, so it is passed.
    if (!dir.empty()) {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (IsRunnableHostFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace quorv
