#include "e2e/e2e_util.h"

#include <algorithm>

namespace quorv::test {

QuorvRun RunQuorv(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  const std::string& input, const std::vector<std::string>& env) {
  RunResult result = Run(QUORV_BINARY, args, dir, input, env);
  QuorvRun run;
  run.status = result.status;
  size_t start = 0;
  const std::string& out = result.output;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    run.console.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  run.log = SplitCrLf(ReadFile(dir / "QUORV.LOG"));
  return run;
}

std::vector<std::string> LastRun(const std::vector<std::string>& log) {
  for (size_t i = log.size(); i-- > 0;) {
    if (log[i].rfind("----------  ", 0) == 0) {
      return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(i), log.end());
    }
  }
  return log;
}

std::string WithoutTime(const std::string& line) {
  // "M hh:mm:ss  text": a mark, a blank, the time, two blanks.
  auto digit = [&](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
  if (line.size() < 12 || line[1] != ' ' || line[4] != ':' || line[7] != ':' ||
      line.compare(10, 2, "  ") != 0) {
    return line;
  }
  for (size_t i : {2, 3, 5, 6, 8, 9}) {
    if (!digit(i)) return line;
  }
  return line.substr(0, 2) + "hh:mm:ss" + line.substr(10);
}

std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  for (const auto& line : lines) result.push_back(WithoutTime(line));
  return result;
}

bool ContainsRun(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  return std::search(lines.begin(), lines.end(), wanted.begin(), wanted.end()) != lines.end();
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace quorv::test
