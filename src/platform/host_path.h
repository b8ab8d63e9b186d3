// Program paths and host paths: the face of the path modules that the rest of the program uses.
// The program builds its paths as DOS would (path_syntax.h); only at a system call is such a
// program path turned into a host path, here, looked up without regard to ASCII case
// (path_resolver.h) with what the program's one PathCache remembers (path_cache.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/path_resolver.h"
#include "platform/path_syntax.h"

namespace quorv {

// Maps a program path to the host path that names the same file (see path_resolver.h), with the
// program's own cache.
HostPath ToHostPath(std::string_view programPath);
// The same for a service that opens the file anyway: `open` may open it by the path as written in
// place of a look at it (ExactOpen in path_resolver.h).
HostPath ToHostPathOpening(std::string_view programPath, ExactOpen& open);

// ToHostPath made absolute: a relative result is joined to the current directory, for a path that
// another program, working in its own directory, is to open (a mailer's flow file lists such).
HostPath ToAbsoluteHostPath(std::string_view programPath);

// A program path as the console and the log show it to the sysop. A POSIX-style path is shown as
// its entries are spelled on disk (found without regard to case, as every service finds them; a
// component that names nothing is shown as written), so that it can be pasted into a shell: the
// configuration reader upper-cases area paths, which name nothing on this host as they stand. A
// DOS-style path is shown as the program built it, as a DOS program would be given it. A
// separator at its end stays.
std::string ShownPath(std::string_view programPath);

// The current directory in DOS style, as the first mapped drive (A to Z) that holds it names it,
// ending with a backslash ("C:\FD\WORK\" for C:\FD\WORK); empty when no drive holds it. A
// relative DOS-style path joined to it names its file for a DOS program that works in a directory
// of its own.
std::string CurrentDirectoryOnDrive();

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
  // hostPath no longer does, and what it named was no directory (an unlink removed it): nothing
  // remembered lay below it.
  void RemovedFile();

 private:
  void Apply(bool added, bool directory);
  std::string directory_;
  std::string name_;
  bool tracked_ = false;
};

// A step of work, such as the toss of one received file, in which nothing but this program is
// expected to change the directories it uses: within it, what one lookup checked is trusted by the
// later ones (see path_cache.h). Outside any step (the default) every lookup checks. A wait ends
// the trust: SystemClock::Delay and RunChild call ProgramPathCache().WaitEnded().
void BeginPathStep();
void EndPathSteps();

// The device and inode of the directory `hostDirectory` when a stat of the step under way has shown
// them to its remembered listing, which the step trusts; false otherwise.
bool KnownDirectoryIdentity(const std::string& hostDirectory, uint64_t* device, uint64_t* inode);

// Drops every remembered listing and directory.
void ForgetDirectoryListings();

}  // namespace quorv
