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

#include <cstdint>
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

// True for a path that the current directory completes: not empty, no drive, no leading separator.
bool IsRelativePath(std::string_view programPath);

struct HostPath {
  std::string path;  // the host path; empty when error is set
  int error = 0;     // 0, or the DOS code (3 for a drive that is not mapped)
  // The lookup found that no entry of the path exists: the remembered listing of a directory on
  // the way, current for the lookup, holds no name of any spelling for the next component. A
  // service that only asks whether the entry exists needs no call of its own then.
  bool absent = false;
  // The kind of entry (the S_IFMT bits of st_mode) that an lstat of the step under way found at the
  // path, spelled as it exists; 0 when not known. The step trusts it as it trusts the spelling.
  unsigned kind = 0;
};

// Maps a program path to the host path that names the same file. "." and ".." are kept as they
// are; repeated separators count as one; a trailing separator is kept.
//
// An exact spelling costs one lstat. To find another spelling, the directory's names are read once
// and remembered, so that a directory of thousands of files is not read again for every new name.
// On a local file system the kernel reports every change of the directory (inotify), and the
// listing follows the reports. Elsewhere (a network file system, or no watch to be had) it is
// checked against the directory's identity and modification time at every use, and a listing read
// within two seconds of the directory's last change is read again before it answers "no such
// name", since a change in the same tick of the file system's clock would not show in the time.
HostPath ToHostPath(std::string_view programPath);

// ToHostPath made absolute: a relative result is joined to the current directory, for a path that
// another program, working in its own directory, is to open (a mailer's flow file lists such).
HostPath ToAbsoluteHostPath(std::string_view programPath);

// The current directory in DOS style, as the first mapped drive (A to Z) that holds it names it,
// ending with a backslash ("C:\FD\WORK\" for C:\FD\WORK); empty when no drive holds it. A
// relative DOS-style path joined to it names its file for a DOS program that works in a directory
// of its own.
std::string CurrentDirectoryOnDrive();

// True when `hostPath` names an entry, whatever its kind (a link is not followed).
bool HostEntryExists(const std::string& hostPath);

// Splits a host path into its directory ("." for a bare name, "/" at the root) and its last name;
// trailing separators are not part of the name.
void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* name);

// The file services keep the remembered listings in step with the changes they make themselves, so
// that creating thousands of files in one directory does not read it again each time. Construct it
// before the change (it notes whether the listing of the parent directory is still current), and
// call Added or Removed after the change succeeded. For a listing checked against the directory's
// time, a change by another program in the same tick of the file system's clock as one of ours can
// go unseen; the next change of the directory shows it.
class DirectoryChange {
 public:
  explicit DirectoryChange(const std::string& hostPath);
  ~DirectoryChange();
  DirectoryChange(const DirectoryChange&) = delete;
  DirectoryChange& operator=(const DirectoryChange&) = delete;
  void Added();    // hostPath now names an entry of its directory
  void Removed();  // hostPath no longer does

 private:
  void Apply(bool added);
  std::string directory_;
  std::string name_;
  bool tracked_ = false;
};

// A step of work, such as the toss of one received file, in which nothing but this program is
// expected to change the directories it uses. Within a step, a remembered directory that one stat
// has shown unchanged (or that our own change has just left as we know it) is trusted by the later
// lookups of the step without a stat of their own; a change still checks its directory first.
// Outside any step (the default) every lookup checks. A child program may change anything: when
// one ends, nothing checked before is trusted (DistrustPathChecks).
void BeginPathStep();
void EndPathSteps();
void DistrustPathChecks();

// The device and inode of the directory `hostDirectory` when a stat of the step under way has shown
// them to its remembered listing, which the step trusts; false otherwise.
bool KnownDirectoryIdentity(const std::string& hostDirectory, uint64_t* device, uint64_t* inode);

// Drops every remembered listing.
void ForgetDirectoryListings();

}  // namespace quorv
