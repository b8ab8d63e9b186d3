#include "fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "test_util.h"

namespace quorv::fuzz {
namespace {

namespace fsys = std::filesystem;

// The open files of the process in `dir`, as /proc lists them (libFuzzer and the sanitizers keep
// pipes and logs of their own open).
size_t OpenFilesIn(const std::string& dir) {
  std::error_code ignored;
  size_t count = 0;
  for (fsys::directory_iterator it("/proc/self/fd", ignored), end; it != end;
       it.increment(ignored)) {
    if (fsys::read_symlink(it->path(), ignored).string().starts_with(dir)) ++count;
  }
  return count;
}

struct Work {
  Work() {
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      unsetenv((std::string("QUORV_DRIVE_") + drive).c_str());
    }
    path = dir.str() + "/";
    // /proc names the files by their real path.
    realPath = fsys::canonical(dir.path()).string() + "/";
  }
  test::ScopedTempDir dir;
  test::ScopedCurrentDir cwd{dir.path()};
  std::string path;
  std::string realPath;
  uint64_t inputs = 0;
};

Work& TheWork() {
  // Destroyed at the process's normal end, which leaves the directory and removes it.
  static Work work;
  return work;
}

}  // namespace

const std::string& WorkDir() { return TheWork().path; }

void MakeWorkDir(const std::string& relative) { fsys::create_directories(WorkDir() + relative); }

void WriteWorkFile(const std::string& relative, std::string_view bytes) {
  test::WriteFile(WorkDir() + relative, std::string(bytes));
}

FuzzContext::FuzzContext() { TheWork(); }

FuzzContext::~FuzzContext() {
  Work& work = TheWork();
  // A file left open by one input would add up over millions of them; counted now and then, as
  // the count costs a directory listing.
  if (++work.inputs % 64 == 1) Check(OpenFilesIn(work.realPath) == 0, "an input left a file open");
}

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

}  // namespace quorv::fuzz
