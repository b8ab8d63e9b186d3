// Helpers for the end-to-end tests: run the built quorv binary in a folder and read back its
// console (teletype) lines and its log.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace quorv::test {

struct QuorvRun {
  int status = -1;
  std::vector<std::string> console;  // the teletype's lines, UTF-8
  std::vector<std::string> log;      // QUORV.LOG's lines, code page 437 bytes
};

// Runs quorv with `args` in `dir`; `input` becomes its standard input.
QuorvRun RunQuorv(const std::filesystem::path& dir, const std::vector<std::string>& args = {},
                  const std::string& input = {}, const std::vector<std::string>& env = {});

// The log's lines from the last run header on (the lines of the latest run).
std::vector<std::string> LastRun(const std::vector<std::string>& log);

// A log line with its time stamp replaced by "hh:mm:ss", so that lines can be compared exactly.
std::string WithoutTime(const std::string& line);
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines);

// True when `lines` holds `wanted` as a contiguous run.
bool ContainsRun(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);
bool Contains(const std::vector<std::string>& lines, const std::string& line);

}  // namespace quorv::test
