/*
 * Works on the text of paths without touching the disk; the one thing looked up is a drive's
 * variable in the environment. SplitProgramPath turns a program path into a base and views of its
 * names, so the caller's text must outlive the result. SplitHostPath cuts a host path at its last
 * slash into strings of its own. No state is kept between calls.
 */
#include "platform/path_syntax.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "platform/dos_error.h"

namespace quorv {

bool IsPosixStyle(std::string_view programPath) {
  if (!programPath.empty() && programPath.front() == '/') return true;
  return programPath.find('/') != std::string_view::npos &&
         programPath.find('\\') == std::string_view::npos;
}

char SeparatorFor(std::string_view programPath) { return IsPosixStyle(programPath) ? '/' : '\\'; }

bool EndsWithSeparator(std::string_view programPath) {
  return !programPath.empty() && IsPathSeparator(programPath.back());
}

bool IsRelativePath(std::string_view programPath) {
  if (programPath.empty() || IsPathSeparator(programPath.front())) return false;
  return !(programPath.size() >= 2 && programPath[1] == ':');
}

void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* name) {
  // Taken from the path in place: every file the program makes is split so.
  size_t end = hostPath.size();
  while (end > 1 && hostPath[end - 1] == '/') --end;
  // The search stops at end, so stripped slashes are not found again: "/srv/fido/in//" has end 12
  // and its last slash at 9, giving "/srv/fido" and "in".
  const void* last = end == 0 ? nullptr : memrchr(hostPath.data(), '/', end);
  const size_t slash = last == nullptr
                           ? std::string_view::npos
                           : static_cast<size_t>(static_cast<const char*>(last) - hostPath.data());
  if (slash == std::string_view::npos) {
    directory->assign(1, '.');
    name->assign(hostPath, 0, end);
  } else {
    // A slash at 0 is kept as the directory itself. The directory is written before the name is
    // read, so it must not be hostPath's own string.
    directory->assign(hostPath, 0, slash == 0 ? 1 : slash);
    name->assign(hostPath, slash + 1, end - slash - 1);
  }
}

int SplitProgramPath(std::string_view programPath, ProgramPathParts* parts) {
  parts->base.clear();
  parts->components.clear();
  size_t start = 0;
  if (programPath.size() >= 2 && programPath[1] == ':' &&
      ((programPath[0] >= 'A' && programPath[0] <= 'Z') ||
       (programPath[0] >= 'a' && programPath[0] <= 'z'))) {
    std::string variable = "QUORV_DRIVE_";
    // Clearing bit 0x20 upper-cases an ASCII letter: 'c' (0x63) becomes 'C' (0x43).
    variable.push_back(static_cast<char>(programPath[0] & ~0x20));
    const char* root = getenv(variable.c_str());
    if (root == nullptr || *root == '\0') return kDosPathNotFound;
    parts->base = root;
    while (parts->base.size() > 1 && parts->base.back() == '/') parts->base.pop_back();
    start = 2;
  } else if (!programPath.empty() && IsPathSeparator(programPath.front())) {
    parts->base = "/";
  }
  // Most paths have one kind of separator: each name then ends at the next of it.
  const bool both = programPath.find('\\', start) != std::string_view::npos &&
                    programPath.find('/', start) != std::string_view::npos;
  // A path with neither separator also takes '/'; find then fails and the rest, if any, is one
  // name.
  const char separator =
      both || programPath.find('\\', start) == std::string_view::npos ? '/' : '\\';
  for (size_t k = start; k < programPath.size();) {
    size_t end = k;
    if (both) {
      while (end < programPath.size() && !IsPathSeparator(programPath[end])) ++end;
    } else {
      end = std::min(programPath.find(separator, k), programPath.size());
    }
    if (end > k) parts->components.push_back(programPath.substr(k, end - k));
    k = end + 1;
  }
  parts->trailingSeparator = EndsWithSeparator(programPath.substr(start));
  return 0;
}

}  // namespace quorv
