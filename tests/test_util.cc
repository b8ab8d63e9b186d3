/*
 * Gives the tests their footing in the real system: scoped directories and environment settings,
 * whole-file reads and writes, a reader for stored messages, child processes and local ports. The
 * scoped types change the process or the disk when built and undo it when destroyed, so nested
 * ones must end in reverse order. Run and RunAndSignal share one loop that feeds, reads and reaps
 * a child until it is over or out of time. BackgroundChild instead leaves its child running beside
 * the test and ends it in its destructor.
 */
#include "test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quorv::test {

namespace fsys = std::filesystem;

ScopedTempDir::ScopedTempDir() {
  std::string pattern = (fsys::temp_directory_path() / "quorv-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X in place, so the path is taken from the pattern
  // only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
  // The error code keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  fsys::remove_all(path_, ignored);
}

void WriteFile(const fsys::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fsys::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as empty, so a caller that must tell missing from empty asks
// Exists too.
std::string ReadFile(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const fsys::path& path) {
  std::error_code ignored;
  return fsys::exists(path, ignored);
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Undoes CrLf: "a\r\nb\r\n" gives a and b, with no empty line after the last break. Text after the
// last break is kept as a line of its own, and a lone CR or LF stays within its line.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The old directory is noted in the initializer, before the change. The current directory belongs
// to the whole process, so other threads see the change as well.
ScopedCurrentDir::ScopedCurrentDir(const fsys::path& dir) : old_(fsys::current_path()) {
  fsys::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ignored;
  fsys::current_path(old_, ignored);
}

ScopedEnv::ScopedEnv(const std::string& name, const std::string& value) : name_(name) {
  // had_ tells a variable that was unset from one set to nothing, so that the destructor removes
  // the first and restores the second. The old value is copied before setenv may overwrite it.
  if (const char* old = getenv(name.c_str())) {
    had_ = true;
    old_ = old;
  }
  setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

namespace {

// In a forked child: becomes `program` with `args`, or ends with status 127.
[[noreturn]] void ExecChild(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// The signal to send once the output contains waitFor; signal 0 means none is sent.
struct SignalWhen {
  std::string waitFor;
  int signal = 0;
};

// Runs a child to its end with stdout and stderr gathered in one text. The status is the exit
// code, or 128 plus the signal number: a child killed at the deadline gives 128 + 9 = 137.
RunResult RunChild(const std::string& program, const std::vector<std::string>& args,
                   const fsys::path& dir, const std::string& input,
                   const std::vector<std::string>& env, int timeoutSeconds,
                   const SignalWhen& interrupt) {
  int inPipe[2];
  int outPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(outPipe[1], 2);
    // The child must drop its copy of the input's write end, or it would never see the end of its
    // own input.
    close(inPipe[0]);
    close(inPipe[1]);
    close(outPipe[0]);
    close(outPipe[1]);
    // Status 126 marks a directory that could not be entered. A relative program path is resolved
    // from dir, as the exec comes after this.
    if (chdir(dir.c_str()) != 0) _exit(126);
    // putenv keeps the pointer it is given; the strings of env stay in place until the exec.
    for (const auto& setting : env) putenv(const_cast<char*>(setting.c_str()));
    ExecChild(program, args);
  }
  close(inPipe[0]);
  // With the parent's write end closed, read can return 0 once the child's side has closed its
  // output.
  close(outPipe[1]);
  // Feed the input from a thread so that a child that writes a lot cannot block us both.
  bool keepInputOpen = interrupt.signal != 0;
  std::thread feeder([fd = inPipe[1], input, keepInputOpen] {
    // A child may end without reading its input; the write then fails and ends the loop instead of
    // killing the test process.
    signal(SIGPIPE, SIG_IGN);
    if (keepInputOpen) return;
    size_t done = 0;
    while (done < input.size()) {
      ssize_t n = write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  });
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // A read that blocked would keep the loop from reaping the child and from checking the deadline.
  fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
  char buffer[4096];
  bool open = true;
  int status = 0;
  bool reaped = false;
  bool signalled = false;
  // Both ends are awaited: a child may exit with output still in the pipe, or close its output and
  // run on.
  while (open || !reaped) {
    if (open) {
      ssize_t n = read(outPipe[0], buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
        // The search covers all the output so far, so a text split over two reads is still found.
        if (!signalled && interrupt.signal != 0 &&
            result.output.find(interrupt.waitFor) != std::string::npos) {
          kill(pid, interrupt.signal);
          signalled = true;
        }
        continue;
      }
      if (n == 0) open = false;
      if (n < 0 && errno != EAGAIN && errno != EINTR) open = false;
    }
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid) reaped = true;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      if (!reaped) waitpid(pid, &status, 0);
      reaped = true;
      open = false;
    }
    if (open || !reaped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(outPipe[0]);
  feeder.join();
  if (keepInputOpen) close(inPipe[1]);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

// Takes a message apart by fixed offsets: a 190-byte header, then a body of lines ended by CR. A
// missing or shorter file gives a default StoredMessage. Ended is set only if the last byte is the
// closing NUL, which shows a message cut short: a body of "A\rB\r\0" gives A and B and is ended.
StoredMessage ReadStoredMessage(const fsys::path& path) {
  const std::string bytes = ReadFile(path);
  StoredMessage m;
  if (bytes.size() < 190) return m;
  // Words are stored low byte first: 2C 01 is 0x012C, or 300.
  auto word = [&](size_t offset) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[offset]) |
                                 static_cast<unsigned char>(bytes[offset + 1]) << 8);
  };
  // A text field ends at its first NUL, or fills its whole size if it has none.
  auto field = [&](size_t offset, size_t size) {
    std::string text = bytes.substr(offset, size);
    return text.substr(0, text.find('\0'));
  };
  auto address = [&](size_t zone, size_t net, size_t node, size_t point) {
    return std::to_string(word(zone)) + ":" + std::to_string(word(net)) + "/" +
           std::to_string(word(node)) + "." + std::to_string(word(point));
  };
  m.fromName = field(0, 36);
  m.toName = field(36, 36);
  m.subject = field(72, 72);
  m.date = field(144, 20);
  m.to = address(176, 174, 166, 180);
  m.from = address(178, 172, 168, 182);
  m.attributes = static_cast<uint16_t>(word(186));
  std::string body = bytes.substr(190);
  m.ended = !body.empty() && body.back() == '\0';
  if (m.ended) body.pop_back();
  for (size_t start = 0; start < body.size();) {
    size_t cr = body.find('\r', start);
    if (cr == std::string::npos) cr = body.size();
    m.lines.push_back(body.substr(start, cr - start));
    start = cr + 1;
  }
  return m;
}

RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const fsys::path& dir, const std::string& input, const std::vector<std::string>& env,
              int timeoutSeconds) {
  return RunChild(program, args, dir, input, env, timeoutSeconds, {});
}

RunResult RunAndSignal(const std::string& program, const std::vector<std::string>& args,
                       const fsys::path& dir, const std::string& waitFor, int signalNumber,
                       int timeoutSeconds) {
  return RunChild(program, args, dir, {}, {}, timeoutSeconds, {waitFor, signalNumber});
}

BackgroundChild::BackgroundChild(const std::string& program, const std::vector<std::string>& args,
                                 const fsys::path& dir, const fsys::path& outputFile) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative outputFile is taken from the caller's directory, not from
    // dir.
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    close(in);
    close(out);
    ExecChild(program, args);
  }
}

// Asks with SIGTERM, allows five seconds, then kills. Waiting for the child in either case leaves
// no zombie behind.
BackgroundChild::~BackgroundChild() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool BackgroundChild::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // The child is reaped here and its number may be used again, so it is forgotten lest the
  // destructor signal another process.
  pid_ = -1;
  return false;
}

namespace {

sockaddr_in LocalAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// Binding to port 0 lets the system choose a port, which getsockname reads back. The socket is
// closed before returning, so that the caller's server can bind the port.
int FreeLocalPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address = LocalAddress(0);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("no free port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

// Tries at least once, even with a timeout of 0, and takes a new socket for each attempt. The
// probe connection is closed at once, so the server sees a client that sends nothing.
bool WaitForLocalPort(int port, int timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address = LocalAddress(port);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (connected) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quorv::test
