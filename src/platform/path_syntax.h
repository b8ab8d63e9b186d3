// What a program path says, before any file is looked at. The program builds its paths as DOS
// would (configured directories joined with names, either separator, drive letters):
//   - both "\" and "/" separate components; repeated separators count as one;
//   - a leading drive "X:" maps to the directory named by QUORV_DRIVE_X; a drive without that
//     variable does not exist (DOS error 3);
//   - a relative path stays relative to the current directory.
// Host paths, which the system calls take, always use "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorv {

// True for "\" and "/".
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// A path is in POSIX style when it begins with "/", or contains "/" and no "\".
bool IsPosixStyle(std::string_view programPath);

// The separator that extends `programPath`: "/" for POSIX style, "\" for DOS style.
char SeparatorFor(std::string_view programPath);

// True when the path ends with either separator.
bool EndsWithSeparator(std::string_view programPath);

// True for a path that the current directory completes: not empty, no drive, no leading separator.
bool IsRelativePath(std::string_view programPath);

// Splits a host path into its directory ("." for a bare name, "/" at the root) and its last name;
// trailing separators are not part of the name.
void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* name);

// Joins `name` to a host path with one "/" (none to an empty path).
inline void AppendHostName(std::string* hostPath, std::string_view name) {
  if (!hostPath->empty() && hostPath->back() != '/') hostPath->push_back('/');
  hostPath->append(name);
}

// A program path taken apart. `base` is the host directory the names start from: the drive's
// directory (without trailing "/", but "/" itself), "/" for a path that begins with a separator,
// or empty for a relative one. `components` are views into the program path, without empty ones.
struct ProgramPathParts {
  std::string base;
  std::vector<std::string_view> components;
  bool trailingSeparator = false;
};

// Takes `programPath` apart into `parts` (whose vector keeps its room from call to call);
// 0, or 3 (path not found) for a drive that is not mapped. "C:FOO" is taken from the drive's
// root, as there is no current directory per drive.
int SplitProgramPath(std::string_view programPath, ProgramPathParts* parts);

}  // namespace quorv
