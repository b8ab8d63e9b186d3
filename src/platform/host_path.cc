/*
 * Passes path lookups and notes of directory changes to a single resolver and path cache, so that
 * a change noted here shows up in later lookups. A lookup runs through ProgramResolver; a
 * DirectoryChange reports to the cache directly, once before the change and once after. The
 * functions that need the current directory ask getcwd on each call and keep nothing.
 */
#include "platform/host_path.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/path_cache.h"

namespace quorv {
namespace {

PathResolver& ProgramResolver() {
  // Built on the first call, so no other static object has to exist before it.
  static PathResolver resolver(ProgramPathCache());
  return resolver;
}

}  // namespace

HostPath ToHostPath(std::string_view programPath) { return ProgramResolver().Resolve(programPath); }

HostPath ToHostPathOpening(std::string_view programPath, ExactOpen& open) {
  return ProgramResolver().Resolve(programPath, &open);
}

std::string ShownPath(std::string_view programPath) {
  if (!IsPosixStyle(programPath)) return std::string(programPath);
  HostPath host = ToHostPath(programPath);
  if (host.error != 0 || host.path.empty()) return std::string(programPath);
  if (EndsWithSeparator(programPath) && host.path.back() != '/') host.path += '/';
  // A member is not moved implicitly on return, hence the std::move.
  return std::move(host.path);
}

DirectoryChange::DirectoryChange(const std::string& hostPath)
    : directory_(TakeSpareText()) {
  SplitHostPath(hostPath, &directory_, &name_);
  tracked_ = ProgramPathCache().BeginChange(directory_);
}

DirectoryChange::~DirectoryChange() {
  // The change failed: what became of the directory is not known, so a stat checks it next time.
  if (tracked_) ProgramPathCache().ChangeFailed(directory_);
  // Handed back last, as ChangeFailed still reads it.
  KeepSpareText(directory_);
}

void DirectoryChange::Added() { Apply(true, true); }

void DirectoryChange::Removed() { Apply(false, true); }

void DirectoryChange::RemovedFile() { Apply(false, false); }

void DirectoryChange::Apply(bool added, bool directory) {
  // Clearing tracked_ here keeps the destructor from reporting a finished change as failed.
  ProgramPathCache().ChangeMade(directory_, name_, added, std::exchange(tracked_, false),
                                directory);
}

void BeginPathStep() { ProgramPathCache().BeginStep(); }

void EndPathSteps() { ProgramPathCache().EndSteps(); }

bool KnownDirectoryIdentity(const std::string& hostDirectory, uint64_t* device, uint64_t* inode) {
  return ProgramPathCache().KnownDirectoryIdentity(hostDirectory, device, inode);
}

void ForgetDirectoryListings() { ProgramPathCache().ForgetAll(); }

std::string CurrentDirectoryOnDrive() {
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) return {};
  const std::string here = current;
  free(current);
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    const std::string variable = std::string("QUORV_DRIVE_") + drive;
    const char* root = getenv(variable.c_str());
    if (root == nullptr || *root == '\0') continue;
    // The drive's directory as the current directory is spelled: without links or "..".
    char* resolved = realpath(root, nullptr);
    if (resolved == nullptr) continue;
    std::string base = resolved;
    free(resolved);
    if (base != "/") base += '/';
    // The slash at the end of base keeps /srv/cd from matching a drive at /srv/c; the first test
    // accepts the drive's root itself, which getcwd gives without that slash.
    if (here + '/' != base && !here.starts_with(base)) continue;
    std::string path = std::string(1, drive) + ":\\";
    // At the drive's root base is one longer than here, so min leaves nothing to copy and the path
    // stays "C:\". With base /srv/c/, /srv/c/FD/WORK gives "C:\FD\WORK".
    for (size_t k = std::min(base.size(), here.size()); k < here.size(); ++k) {
      path += here[k] == '/' ? '\\' : here[k];
    }
    if (path.back() != '\\') path += '\\';
    return path;
  }
  return {};
}

HostPath ToAbsoluteHostPath(std::string_view programPath) {
  HostPath host = ToHostPath(programPath);
  if (host.error != 0 || (!host.path.empty() && host.path.front() == '/')) return host;
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) {
    // Saved at once, before a later call can overwrite errno.
    int err = errno;
    return {{}, DosErrorFromErrno(err, IoOp::kOther, ".")};
  }
  std::string base = current;
  free(current);
  if (base.back() != '/') base += '/';
  host.path = host.path == "." ? base : base + host.path;
  return host;
}

}  // namespace quorv
