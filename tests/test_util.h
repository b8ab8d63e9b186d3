// Helpers shared by the unit and end-to-end tests: a temporary folder that removes itself, whole
// files written and read as bytes (fixtures with CR LF and Ctrl-Z are made in code), and a runner
// for the real quorv binary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorv::test {

// A fresh directory under the system's temporary folder, removed with everything in it.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // path() / relative
  std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Makes the parent directories as needed.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);
bool Exists(const std::filesystem::path& path);
// Lines joined with CR LF, each line ended by one.
std::string CrLf(const std::vector<std::string>& lines);
// Splits at CR LF (a last line without one is kept).
std::vector<std::string> SplitCrLf(const std::string& bytes);

// A stored netmail message as a mailer reads it back: the header's texts up to their first NUL,
// its addresses as zone:net/node.point, its attribute word, and the body's lines without their CR
// (the body's final NUL taken off; `ended` tells whether it was there).
struct StoredMessage {
  std::string fromName, toName, subject, date;
  std::string to, from;
  uint16_t attributes = 0;
  std::vector<std::string> lines;
  bool ended = false;
};
StoredMessage ReadStoredMessage(const std::filesystem::path& path);

// Changes the current directory for the life of the object.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir);
  ~ScopedCurrentDir();

 private:
  std::filesystem::path old_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

struct RunResult {
  int status = -1;     // the exit status, or 128 + signal
  std::string output;  // standard output and standard error, as the teletype wrote them
};

// Runs `program` with `args` in `dir`, with `input` on standard input (closed after it), standard
// output and error captured (so the console is the teletype), `env` added to the environment
// ("NAME=value"), and a time limit after which the child is killed.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& dir, const std::string& input = {},
              const std::vector<std::string>& env = {}, int timeoutSeconds = 60);

// Like Run, but standard input stays open (empty) and `signal` is sent to the child once its output
// holds `waitFor`, as an operator's break would arrive while the program waits for a key.
RunResult RunAndSignal(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& dir, const std::string& waitFor,
                       int signalNumber, int timeoutSeconds = 60);

// A server that a test talks to: `program` with `args`, started in `dir` with its standard output
// and error written to `outputFile`, ended (SIGTERM, then SIGKILL after a few seconds) when the
// object goes.
class BackgroundChild {
 public:
  BackgroundChild(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& dir, const std::filesystem::path& outputFile);
  ~BackgroundChild();
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;
  // False once the child has ended.
  bool Running();

 private:
  int pid_ = -1;
};

// A TCP port of 127.0.0.1 that was free a moment ago (the system's choice for port 0).
int FreeLocalPort();
// True once something accepts connections on 127.0.0.1:`port`, false after `timeoutSeconds`.
bool WaitForLocalPort(int port, int timeoutSeconds);

}  // namespace quorv::test
