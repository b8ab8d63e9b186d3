// Program paths and host paths. The program builds its paths as DOS would (configured directories
// joined with names, either separator, drive letters); only at a system call is such a program
// path turned into a host path, here:
//   - both "\" and "/" separate components;
//   - a leading drive "X:" maps to the directory named by QUORV_DRIVE_X; a drive without that
//     variable does not exist (DOS error 3);
//   - a relative path stays relative to the current directory;
//   - every component is looked up without regard to ASCII case: an exact match wins, otherwise
//     the first case-insensitive match in byte order; no match keeps the spelling as written.
#pragma once

#include <string>
#include <string_view>

namespace quorv {

// True for "\" and "/".
bool IsPathSeparator(char c);

// A path is in POSIX style when it begins with "/", or contains "/" and no "\".
bool IsPosixStyle(std::string_view programPath);

// The separator that extends `programPath`: "/" for POSIX style, "\" for DOS style.
char SeparatorFor(std::string_view programPath);

// True when the path ends with either separator.
bool EndsWithSeparator(std::string_view programPath);

struct HostPath {
  std::string path;  // the host path; empty when error is set
  int error = 0;     // 0, or the DOS code (3 for a drive that is not mapped)
};

// Maps a program path to the host path that names the same file.
HostPath ToHostPath(std::string_view programPath);

}  // namespace quorv
