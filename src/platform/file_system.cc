#include "platform/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/breaks.h"
#include "platform/host_path.h"

namespace quorv::fs {
namespace {

bool& HiddenNamesFlag() {
  static bool hidden = false;
  return hidden;
}
bool HiddenNames() { return HiddenNamesFlag(); }

// The block of a look at a file's start (File::ReadAt) that no file holds now.
std::unique_ptr<char[]>& SpareAheadBlock() {
  static std::unique_ptr<char[]> spare;
  return spare;
}

FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}

int Fault(IoOp op, const std::string& hostPath) {
  const FaultHook& hook = Hook();
  const int code = hook ? hook(op, hostPath) : 0;
  if (code != 0) NoteFailedCall(op, hostPath, 0, code);
  return code;
}

// What every service does before it touches the host: notice a break, map the path, and give an
// injected fault its chance.
// `found`, when given, receives what the lookup already knows of the entry (HostPath's absent and
// kind).
int Prepare(std::string_view path, IoOp op, std::string* hostPath, HostPath* found = nullptr) {
  CheckBreak();
  HostPath mapped = ToHostPath(path);
  if (mapped.error != 0) return mapped.error;
  if (found != nullptr) {
    found->absent = mapped.absent;
    found->kind = mapped.kind;
  }
  *hostPath = std::move(mapped.path);
  return Fault(op, *hostPath);
}

// Hands a service's host path on to the next service once it is done with it.
class SpareOnExit {
 public:
  explicit SpareOnExit(std::string& text) : text_(text) {}
  ~SpareOnExit() { KeepSpareText(text_); }
  SpareOnExit(const SpareOnExit&) = delete;
  SpareOnExit& operator=(const SpareOnExit&) = delete;

 private:
  std::string& text_;
};

bool SameLetter(char a, char b) { return UpperCaseChar(a) == UpperCaseChar(b); }

bool MatchesPart(std::string_view pattern, std::string_view text) {
  size_t k = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (p == '?') {
      // Past the end of the name a "?" matches the blank that DOS pads the name with.
      if (k < text.size()) ++k;
      continue;
    }
    if (k >= text.size() || !SameLetter(p, text[k])) return false;
    ++k;
  }
  return k == text.size();
}

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// The directory that holds `hostPath`, as device and inode; false when it cannot be read.
bool ParentOf(const std::string& hostPath, struct stat* parent) {
  std::string dir;
  std::string name;
  SplitHostPath(hostPath, &dir, &name);
  uint64_t device = 0;
  uint64_t inode = 0;
  if (KnownDirectoryIdentity(dir, &device, &inode)) {
    parent->st_dev = static_cast<dev_t>(device);
    parent->st_ino = static_cast<ino_t>(inode);
    return true;
  }
  return stat(dir.c_str(), parent) == 0;
}

// The type bits of the entry at `hostPath`, its link not followed: `known` when the lookup has
// already found them (HostPath::kind), else from an lstat; false when there is no such entry.
bool EntryMode(const std::string& hostPath, unsigned known, mode_t* mode) {
  if (known != 0) {
    *mode = known;
    return true;
  }
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return false;
  *mode = info.st_mode;
  return true;
}

// DOS renames a directory only within its own directory: moving one elsewhere is refused with
// access denied. A received TIC may name a directory of the inbound as its file, and that must
// never carry a whole directory off.
// `kind` is what the lookup of the source already knows of it (HostPath::kind).
bool MovesDirectoryElsewhere(const std::string& hostFrom, const std::string& hostTo,
                             unsigned kind) {
  mode_t source = 0;
  if (!EntryMode(hostFrom, kind, &source) || !S_ISDIR(source)) return false;
  struct stat fromParent;
  struct stat toParent;
  if (!ParentOf(hostFrom, &fromParent) || !ParentOf(hostTo, &toParent)) return true;
  return fromParent.st_dev != toParent.st_dev || fromParent.st_ino != toParent.st_ino;
}

// `*done`, when given, counts the bytes that reached the file, also when it fails part-way.
int WriteAll(int fd, const std::string& hostPath, const char* bytes, size_t n, bool checkBreaks,
             size_t* done = nullptr) {
  if (fd < 0) return kDosInvalidHandle;
  while (n > 0) {
    ssize_t written = write(fd, bytes, n);
    if (written < 0) {
      int err = errno;
      if (err != EINTR) return DosErrorFromErrno(err, IoOp::kWrite, hostPath);
      if (checkBreaks) CheckBreak();
      continue;
    }
    if (written == 0) return kDosWriteError;  // no room, without an errno to say so
    bytes += written;
    n -= static_cast<size_t>(written);
    if (done != nullptr) *done += static_cast<size_t>(written);
  }
  return 0;
}

// A run as root (by hand, or from a cron table of root's) must not leave the mailer, the BBS or
// the next run of their own user an entry that they cannot open: what the program makes or moves
// into a directory and finds to be root's takes the owner and group of that directory, as it
// would have had if the directory's owner had made it. An entry of any other owner is left as it
// is. A failure to hand it over is no failure of the service: the entry is there, as root's.
bool RunningAsRoot() {
  static const bool root = geteuid() == 0;
  return root;
}

// The owner and group of the directory that holds `hostPath`; false when it cannot be read. A
// run makes many entries in few directories, whose owners it does not change once they hold
// something of its own: each directory is looked at once a run.
bool DirectoryOwner(const std::string& hostPath, uid_t* owner, gid_t* group) {
  // The files of one step mostly lie in the directory of the one before: the last answer is
  // kept by the text before the path's last separator, which needs no copy to compare.
  static std::string lastParent;
  static std::pair<uid_t, gid_t> lastOwner;
  const size_t cut = hostPath.find_last_of('/');
  const bool plainName = cut != std::string::npos && cut + 1 < hostPath.size();
  if (plainName && !lastParent.empty() && std::string_view(hostPath).substr(0, cut) == lastParent) {
    *owner = lastOwner.first;
    *group = lastOwner.second;
    return true;
  }
  // Looked up by a view of the path, so that the directories a step works in by turns are found
  // without a text of their own.
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  static std::unordered_map<std::string, std::pair<uid_t, gid_t>, ViewHash, std::equal_to<>> known;
  auto found = plainName ? known.find(std::string_view(hostPath).substr(0, cut)) : known.end();
  if (found == known.end()) {
    std::string dir;
    std::string name;
    SplitHostPath(hostPath, &dir, &name);
    found = known.find(dir);
    if (found == known.end()) {
      struct stat info;
      if (stat(dir.c_str(), &info) != 0) return false;
      found = known.emplace(dir, std::pair(info.st_uid, info.st_gid)).first;
    }
  }
  *owner = found->second.first;
  *group = found->second.second;
  if (plainName) {
    lastParent.assign(hostPath, 0, cut);
  } else {
    lastParent.clear();
  }
  lastOwner = found->second;
  return true;
}

// `info` is what the entry is now; true when it should be handed to the directory's owner.
bool TakesDirectoryOwner(const std::string& hostPath, const struct stat& info, uid_t* owner,
                         gid_t* group) {
  if (info.st_uid != 0 || !DirectoryOwner(hostPath, owner, group)) return false;
  return *owner != info.st_uid || *group != info.st_gid;
}

// In a directory of root's and of the run's own group, what the run makes is already as the
// directory's owner would have made it: nothing to look at or hand over.
bool InRootsDirectory(const std::string& hostPath) {
  static const gid_t ownGroup = getegid();
  uid_t owner = 0;
  gid_t group = 0;
  return DirectoryOwner(hostPath, &owner, &group) && owner == 0 && group == ownGroup;
}

struct HandOverState {
  bool handedOver = false;
  bool told = false;
  std::function<void()> notice;
};

HandOverState& HandOvers() {
  static HandOverState state;
  return state;
}

void TellHandOver() {
  HandOverState& state = HandOvers();
  if (state.told || !state.handedOver || !state.notice) return;
  state.told = true;
  state.notice();
}

void HandedOver() {
  HandOvers().handedOver = true;
  TellHandOver();
}

// The open file `fd`, made at `hostPath`.
void GiveToDirectoryOwner(int fd, const std::string& hostPath) {
  if (!RunningAsRoot() || InRootsDirectory(hostPath)) return;
  struct stat info;
  uid_t owner = 0;
  gid_t group = 0;
  if (fstat(fd, &info) == 0 && TakesDirectoryOwner(hostPath, info, &owner, &group)) {
    if (fchown(fd, owner, group) != 0) return;  // left root's, as told above
    HandedOver();
  }
}

// The entry at `hostPath`, a symbolic link itself and not what it points to.
void GiveToDirectoryOwner(const std::string& hostPath) {
  if (!RunningAsRoot() || InRootsDirectory(hostPath)) return;
  struct stat info;
  uid_t owner = 0;
  gid_t group = 0;
  if (lstat(hostPath.c_str(), &info) == 0 && TakesDirectoryOwner(hostPath, info, &owner, &group)) {
    if (lchown(hostPath.c_str(), owner, group) != 0) return;  // left root's, as told above
    HandedOver();
  }
}

}  // namespace

bool RunsAsRoot() { return RunningAsRoot(); }

void SetHandOverNotice(std::function<void()> notice) {
  HandOvers().notice = std::move(notice);
  TellHandOver();
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  auto [patternName, patternExtension] = SplitExtension(pattern);
  auto [baseName, extension] = SplitExtension(name);
  return MatchesPart(patternName, baseName) && MatchesPart(patternExtension, extension);
}

namespace {

// The directory that a search `pattern` names, opened for reading, and the pattern of the names
// in it (`*namePattern`); null when it cannot be read (a missing directory gives no entries).
// `fill`: the reading is to fill the remembered listing of the directory, where none is kept.
DIR* OpenSearch(std::string_view pattern, std::string_view* namePattern, bool* fill = nullptr) {
  CheckBreak();
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  std::string_view directory =
      cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  *namePattern = pattern.substr(directory.size());
  std::string hostDirectory = ".";
  if (!directory.empty()) {
    HostPath mapped = ToHostPath(directory);
    if (mapped.error != 0) return nullptr;
    hostDirectory = std::move(mapped.path);
  }
  if (Fault(IoOp::kOther, hostDirectory) != 0) return nullptr;
  if (fill != nullptr) {
    while (hostDirectory.size() > 1 && hostDirectory.back() == '/') hostDirectory.pop_back();
    *fill = ProgramPathCache().BeginFill(hostDirectory);
  }
  DIR* dir = opendir(hostDirectory.c_str());
  if (dir == nullptr && fill != nullptr && *fill) {
    ProgramPathCache().AbandonFill();
    *fill = false;
  }
  return dir;
}

// True for a name that a search of `namePattern` gives: no hidden name, and none with a backslash,
// which cannot be given back to any service as itself (the backslash would separate components,
// and the path would lead elsewhere, even out of the directory).
bool Searchable(std::string_view name, std::string_view namePattern) {
  return !name.empty() && name.front() != '.' && name.find('\\') == std::string_view::npos &&
         MatchesDosPattern(namePattern, name);
}

}  // namespace

void ForEachName(std::string_view pattern, const std::function<void(std::string_view)>& each) {
  ForEachNameAndAge(pattern, nullptr, [&](std::string_view name, int64_t) { each(name); });
}

void ForEachNameAndAge(std::string_view pattern,
                       const std::function<bool(std::string_view)>& wantAge,
                       const std::function<void(std::string_view, int64_t)>& each) {
  // The directories searched so are TICS and the mail directory, which a run writes to: their
  // reading here is the one the lookups of the new names in them would make.
  std::string_view namePattern;
  bool fill = false;
  DIR* dir = OpenSearch(pattern, &namePattern, &fill);
  if (dir == nullptr) return;
  PathCache& cache = ProgramPathCache();
  struct stat directoryInfo;
  if (fill && fstat(dirfd(dir), &directoryInfo) != 0) {
    cache.AbandonFill();
    fill = false;
  }
  const int64_t now = static_cast<int64_t>(time(nullptr));
  while (struct dirent* found = readdir(dir)) {
    std::string_view name = found->d_name;
    if (fill) cache.FillName(name);
    if (!Searchable(name, namePattern)) continue;
    // The normal files of FindFiles: the kind the directory gives is taken as it is, and only an
    // entry of unknown kind or a link, or one whose age is asked for, is looked at.
    const bool age = wantAge && wantAge(name);
    struct stat info;
    if (found->d_type != DT_REG || age) {
      if (found->d_type != DT_REG && found->d_type != DT_UNKNOWN && found->d_type != DT_LNK) {
        continue;
      }
      if (fstatat(dirfd(dir), found->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    }
    each(name, age ? std::max<int64_t>(now - static_cast<int64_t>(info.st_mtime), 0) : -1);
  }
  closedir(dir);
  if (fill) cache.EndFill(StampFrom(directoryInfo));
}

namespace {

std::vector<DirEntry> SearchDirectory(std::string_view pattern, bool wantDirectories,
                                      bool lookAtPlainFiles) {
  std::vector<DirEntry> entries;
  std::string_view namePattern;
  DIR* dir = OpenSearch(pattern, &namePattern);
  if (dir == nullptr) return entries;
  const int64_t now = static_cast<int64_t>(time(nullptr));
  while (struct dirent* found = readdir(dir)) {
    std::string_view name = found->d_name;
    if (!Searchable(name, namePattern)) continue;
    DirEntry entry;
    if (!lookAtPlainFiles && found->d_type == DT_REG) {
      entry.size = -1;
      entry.age = -1;
    } else {
      struct stat info;
      if (fstatat(dirfd(dir), found->d_name, &info, 0) != 0) continue;  // a dangling link
      entry.directory = S_ISDIR(info.st_mode);
      if (entry.directory ? !wantDirectories : !S_ISREG(info.st_mode)) continue;
      entry.size = static_cast<int64_t>(info.st_size);
      entry.age = std::max<int64_t>(now - static_cast<int64_t>(info.st_mtime), 0);
    }
    entry.realName = name;
    entry.name = entry.realName;
    for (char& c : entry.name) c = UpperCaseChar(c);
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.realName < b.realName; });
  return entries;
}

}  // namespace

std::vector<DirEntry> FindFiles(std::string_view pattern, bool wantDirectories) {
  return SearchDirectory(pattern, wantDirectories, true);
}

std::vector<DirEntry> FindFileNames(std::string_view pattern) {
  return SearchDirectory(pattern, false, false);
}

bool GetAttributes(std::string_view path, bool* isDirectory, int64_t* size) {
  std::string host;
  SpareOnExit spare(host);
  HostPath found;
  if (Prepare(path, IoOp::kOther, &host, &found) != 0 || found.absent) return false;
  // A plain file or a directory that the lookup has just seen is one for stat too; a link is
  // followed, and the size is always taken afresh.
  if (size == nullptr && (found.kind == S_IFREG || found.kind == S_IFDIR)) {
    if (isDirectory != nullptr) *isDirectory = found.kind == S_IFDIR;
    return true;
  }
  struct stat info;
  if (stat(host.c_str(), &info) != 0) return false;
  if (isDirectory != nullptr) *isDirectory = S_ISDIR(info.st_mode);
  if (size != nullptr) *size = static_cast<int64_t>(info.st_size);
  return true;
}

int GetStampAndSize(std::string_view path, LocalTime* stamp, int64_t* secondsSinceEpoch,
                    int64_t* size) {
  std::string host;
  if (int error = Prepare(path, IoOp::kOther, &host)) return error;
  struct stat info;
  if (stat(host.c_str(), &info) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kOpen, host);
  }
  *secondsSinceEpoch = static_cast<int64_t>(info.st_mtim.tv_sec);
  *stamp = LocalTimeOf(*secondsSinceEpoch);
  *size = static_cast<int64_t>(info.st_size);
  return 0;
}

EntryKind GetEntryKind(std::string_view path) {
  std::string host;
  SpareOnExit spare(host);
  HostPath found;
  if (Prepare(path, IoOp::kOther, &host, &found) != 0 || found.absent) return EntryKind::kNone;
  mode_t mode = 0;
  if (!EntryMode(host, found.kind, &mode)) return EntryKind::kNone;
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymbolicLink;
  return EntryKind::kOther;
}

int ModificationAge(std::string_view path, int64_t* seconds) {
  *seconds = 0;
  std::string host;
  if (int error = Prepare(path, IoOp::kOther, &host)) return error;
  struct stat info;
  if (lstat(host.c_str(), &info) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kOther, host);
  }
  const int64_t age = static_cast<int64_t>(time(nullptr)) - static_cast<int64_t>(info.st_mtime);
  *seconds = age > 0 ? age : 0;
  return 0;
}

bool SameEntry(std::string_view a, std::string_view b) {
  std::string hostA;
  std::string hostB;
  if (Prepare(a, IoOp::kOther, &hostA) != 0 || Prepare(b, IoOp::kOther, &hostB) != 0) return false;
  auto name = [](const std::string& host) {
    std::string directory;
    std::string last;
    SplitHostPath(host, &directory, &last);
    return last;
  };
  if (name(hostA).empty() || name(hostA) != name(hostB)) return false;
  struct stat parentA;
  struct stat parentB;
  return ParentOf(hostA, &parentA) && ParentOf(hostB, &parentB) &&
         parentA.st_dev == parentB.st_dev && parentA.st_ino == parentB.st_ino;
}

bool SamePlace(std::string_view a, std::string_view b) {
  std::string hostA;
  std::string hostB;
  if (Prepare(a, IoOp::kOther, &hostA) != 0 || Prepare(b, IoOp::kOther, &hostB) != 0) return false;
  struct stat infoA;
  struct stat infoB;
  const bool hasA = stat(hostA.c_str(), &infoA) == 0;
  const bool hasB = stat(hostB.c_str(), &infoB) == 0;
  if (hasA && hasB) return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
  return !hasA && !hasB && SameEntry(a, b);
}

bool SameDevice(std::string_view a, std::string_view b) {
  std::string hostA;
  std::string hostB;
  if (Prepare(a, IoOp::kOther, &hostA) != 0 || Prepare(b, IoOp::kOther, &hostB) != 0) return false;
  struct stat parentA;
  struct stat parentB;
  return ParentOf(hostA, &parentA) && ParentOf(hostB, &parentB) && parentA.st_dev == parentB.st_dev;
}

int RenamePath(std::string_view from, std::string_view to) {
  std::string hostFrom;
  SpareOnExit spareFrom(hostFrom);
  HostPath source;
  if (int error = Prepare(from, IoOp::kRename, &hostFrom, &source)) return error;
  HostPath hostTo = ToHostPath(to);
  SpareOnExit spareTo(hostTo.path);
  if (hostTo.error != 0) return hostTo.error;
  if (MovesDirectoryElsewhere(hostFrom, hostTo.path, source.kind)) return kDosAccessDenied;
  DirectoryChange leaving(hostFrom);
  DirectoryChange arriving(hostTo.path);
  if (renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.path.c_str(), RENAME_NOREPLACE) != 0) {
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) {
      return DosErrorFromErrno(err, IoOp::kRename,
                               HostEntryExists(hostFrom) ? hostTo.path : hostFrom);
    }
    // A file system without the no-replace rename: test first, then rename.
    if (HostEntryExists(hostTo.path)) return kDosAccessDenied;
    if (rename(hostFrom.c_str(), hostTo.path.c_str()) != 0) {
      err = errno;
      return DosErrorFromErrno(err, IoOp::kRename,
                               HostEntryExists(hostFrom) ? hostTo.path : hostFrom);
    }
  }
  // A file that this step has seen as one left nothing remembered below it.
  if (source.kind != 0 && !S_ISDIR(source.kind)) {
    leaving.RemovedFile();
  } else {
    leaving.Removed();
  }
  arriving.Added();
  GiveToDirectoryOwner(hostTo.path);
  return 0;
}

int ReplacePath(std::string_view from, std::string_view to) {
  std::string hostFrom;
  if (int error = Prepare(from, IoOp::kRename, &hostFrom)) return error;
  HostPath hostTo = ToHostPath(to);
  if (hostTo.error != 0) return hostTo.error;
  DirectoryChange leaving(hostFrom);
  DirectoryChange arriving(hostTo.path);
  if (rename(hostFrom.c_str(), hostTo.path.c_str()) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kRename,
                             HostEntryExists(hostFrom) ? hostTo.path : hostFrom);
  }
  leaving.Removed();
  arriving.Added();
  GiveToDirectoryOwner(hostTo.path);
  return 0;
}

int RemoveFile(std::string_view path) {
  std::string host;
  SpareOnExit spare(host);
  if (int error = Prepare(path, IoOp::kDelete, &host)) return error;
  DirectoryChange change(host);
  if (unlink(host.c_str()) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kDelete, host);
  }
  change.RemovedFile();
  return 0;
}

namespace {

int LinkHost(const std::string& hostFrom, std::string_view path) {
  std::string host;
  SpareOnExit spare(host);
  if (int error = Prepare(path, IoOp::kRename, &host)) return error;
  DirectoryChange arriving(host);
  if (link(hostFrom.c_str(), host.c_str()) != 0) {
    int err = errno;
    // As an exclusive create: a taken name is "file exists".
    return DosErrorFromErrno(err, IoOp::kOpen, host);
  }
  arriving.Added();
  return 0;
}

}  // namespace

int LinkFile(std::string_view existing, std::string_view path) {
  std::string hostFrom;
  SpareOnExit spareFrom(hostFrom);
  if (int error = Prepare(existing, IoOp::kRename, &hostFrom)) return error;
  return LinkHost(hostFrom, path);
}

int LinkHostFile(const std::string& hostExisting, std::string_view path) {
  CheckBreak();
  if (int error = Fault(IoOp::kRename, hostExisting)) return error;
  return LinkHost(hostExisting, path);
}

int RemoveEntriesNamed(std::string_view directory, std::string_view name) {
  std::string host;
  if (int error = Prepare(directory, IoOp::kDelete, &host)) return error;
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kDelete, host);
  }
  std::vector<std::string> found;
  while (struct dirent* entry = readdir(dir)) {
    std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == ".." || entryName.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i) {
      same = UpperCaseChar(entryName[i]) == UpperCaseChar(name[i]);
    }
    if (same) found.emplace_back(entryName);
  }
  closedir(dir);
  int result = 0;
  for (const std::string& entryName : found) {
    std::string path = host;
    if (path.empty() || path.back() != '/') path += '/';
    path += entryName;
    DirectoryChange change(path);
    std::error_code error;
    // remove_all removes a symbolic link itself, never what it points to.
    std::filesystem::remove_all(path, error);
    if (error) {
      if (result == 0) result = DosErrorFromErrno(error.value(), IoOp::kDelete, path);
      continue;
    }
    change.Removed();
  }
  return result;
}

int MakeDirectory(std::string_view path) {
  std::string host;
  if (int error = Prepare(path, IoOp::kMakeDirectory, &host)) return error;
  DirectoryChange change(host);
  if (mkdir(host.c_str(), 0755) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kMakeDirectory, host);
  }
  change.Added();
  GiveToDirectoryOwner(host);
  return 0;
}

int ChangeDirectory(std::string_view path) {
  std::string host;
  if (int error = Prepare(path, IoOp::kChangeDirectory, &host)) return error;
  if (chdir(host.c_str()) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kChangeDirectory, host);
  }
  return 0;
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      openedSize_(std::exchange(other.openedSize_, -1)),
      readSize_(std::exchange(other.readSize_, -1)),
      readSoFar_(std::exchange(other.readSoFar_, 0)),
      readToEnd_(std::exchange(other.readToEnd_, false)),
      openedTime_(std::exchange(other.openedTime_, 0)),
      ahead_(std::move(other.ahead_)),
      aheadSize_(std::exchange(other.aheadSize_, 0)),
      aheadGiven_(std::exchange(other.aheadGiven_, 0)),
      head_(other.head_),
      headSize_(std::exchange(other.headSize_, 0)),
      hostPath_(std::move(other.hostPath_)),
      unnamed_(std::exchange(other.unnamed_, false)),
      hiddenPath_(std::move(other.hiddenPath_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    openedSize_ = std::exchange(other.openedSize_, -1);
    readSize_ = std::exchange(other.readSize_, -1);
    readSoFar_ = std::exchange(other.readSoFar_, 0);
    readToEnd_ = std::exchange(other.readToEnd_, false);
    openedTime_ = std::exchange(other.openedTime_, 0);
    ahead_ = std::move(other.ahead_);
    aheadSize_ = std::exchange(other.aheadSize_, 0);
    aheadGiven_ = std::exchange(other.aheadGiven_, 0);
    head_ = other.head_;
    headSize_ = std::exchange(other.headSize_, 0);
    hostPath_ = std::move(other.hostPath_);
    unnamed_ = std::exchange(other.unnamed_, false);
    hiddenPath_ = std::move(other.hiddenPath_);
  }
  return *this;
}

File::~File() { Discard(); }

// Closes without a break check; a file that was never named goes with it.
void File::Discard() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  openedSize_ = -1;
  ForgetReadEnd();
  if (unnamed_ && !hiddenPath_.empty()) unlink(hiddenPath_.c_str());
  unnamed_ = false;
  hiddenPath_.clear();
  KeepSpareText(hostPath_);
}

namespace {

// A file to be read, opened by its path as written where every name is spelled so: the open
// stands for the look the lookup would make at the path. Only a plain file counts (a link, a
// directory or a device is looked up and opened as by any other service); O_NONBLOCK keeps a pipe
// put under the name from holding the open up, and changes nothing for a plain file.
class ReadOpen final : public ExactOpen {
 public:
  int TryOpen(const std::string& hostPath) override {
    int fd;
    while ((fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)) < 0) {
      if (errno != EINTR) return -errno;
      CheckBreak();
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      return -EBADF;
    }
    return fd;
  }
  struct stat info;
};

bool ReadsOnly(File::Mode mode) {
  return mode == File::Mode::kRead || mode == File::Mode::kReadIfPlainFile ||
         mode == File::Mode::kReadPlainFile;
}

}  // namespace

int File::Open(std::string_view path, Mode mode, File* file) {
  file->Discard();
  file->hostPath_.clear();
  std::string host;
  // An injected fault sees every open as it comes, under the path the lookup found.
  if (ReadsOnly(mode) && !Hook() && !EndsWithSeparator(path)) {
    CheckBreak();
    ReadOpen opening;
    HostPath mapped = ToHostPathOpening(path, opening);
    if (mapped.error != 0) return mapped.error;
    if (mapped.fd >= 0) {
      file->openedSize_ = static_cast<int64_t>(opening.info.st_size);
      file->readSize_ = file->openedSize_;
      file->openedTime_ = static_cast<int64_t>(opening.info.st_mtim.tv_sec);
      file->fd_ = mapped.fd;
      file->hostPath_ = std::move(mapped.path);
      return 0;
    }
    host = std::move(mapped.path);
  } else if (int error = Prepare(path, IoOp::kOpen, &host)) {
    return error;
  }

  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kCreate:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::kCreateNew:
      flags |= O_WRONLY | O_CREAT | O_TRUNC | O_EXCL;
      break;
    case Mode::kAppend:
      flags |= O_WRONLY | O_APPEND;
      break;
    case Mode::kAppendOrCreate:
      // O_NOFOLLOW: a link of that name must not carry the lines into the file it points to.
      flags |= O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW;
      break;
    case Mode::kUpdate:
      flags |= O_RDWR;
      break;
    case Mode::kReadAppend:
      flags |= O_RDWR | O_APPEND;
      break;
    case Mode::kReadIfPlainFile:
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case Mode::kReadPlainFile:
      // O_NONBLOCK: a pipe of that name must not hold the open up.
      flags |= O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
      break;
  }
  std::optional<DirectoryChange> change;
  if (flags & O_CREAT) change.emplace(host);
  int fd;
  while ((fd = open(host.c_str(), flags, 0644)) < 0) {
    int err = errno;
    if (err != EINTR) return DosErrorFromErrno(err, IoOp::kOpen, host);
    CheckBreak();
  }
  if (mode == Mode::kRead) {
    // A directory opens for reading on the host; under DOS it cannot be opened at all.
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (known && S_ISDIR(info.st_mode)) {
      close(fd);
      return kDosAccessDenied;
    }
    if (known) file->openedSize_ = static_cast<int64_t>(info.st_size);
    if (known && S_ISREG(info.st_mode)) {
      file->readSize_ = file->openedSize_;
      file->openedTime_ = static_cast<int64_t>(info.st_mtim.tv_sec);
    }
  } else if (mode == Mode::kReadPlainFile || mode == Mode::kReadIfPlainFile) {
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      return kDosAccessDenied;
    }
    file->openedSize_ = static_cast<int64_t>(info.st_size);
    file->readSize_ = file->openedSize_;
    file->openedTime_ = static_cast<int64_t>(info.st_mtim.tv_sec);
    if (mode == Mode::kReadPlainFile) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (change) {
    change->Added();
    GiveToDirectoryOwner(fd, host);
  }
  file->fd_ = fd;
  file->hostPath_ = std::move(host);
  return 0;
}

int File::CreateUnnamed(std::string_view directory, File* file) {
  file->Discard();
  file->hostPath_.clear();
  std::string host;
  if (int error =
          Prepare(directory.empty() ? std::string_view(".") : directory, IoOp::kOpen, &host))
    return error;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // An error is told as for a file in the directory: a missing directory is "path not found".
  // Built in one buffer kept from call to call: a toss makes this path for every file it writes.
  static std::string insideBuffer;
  auto inside = [&host]() -> const std::string& {
    insideBuffer.assign(host);
    insideBuffer += "/x";
    return insideBuffer;
  };
  int fd = -1;
  if (!HiddenNames()) {
    while ((fd = open(host.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644)) < 0 && errno == EINTR)
      CheckBreak();
    if (fd < 0) {
      int err = errno;
      // Only a file system that cannot make unnamed files goes on to a hidden name.
      if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL)
        return DosErrorFromErrno(err, IoOp::kOpen, inside());
    }
  }
  if (fd < 0) {
    static unsigned sequence = 0;
    for (;;) {
      std::string hidden =
          host + "/.quorv-" + std::to_string(getpid()) + "-" + std::to_string(++sequence) + ".tmp";
      fd = open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        file->hiddenPath_ = std::move(hidden);
        break;
      }
      int err = errno;
      if (err == EINTR) {
        CheckBreak();
      } else if (err != EEXIST) {
        return DosErrorFromErrno(err, IoOp::kOpen, inside());
      }
    }
  }
  GiveToDirectoryOwner(fd, inside());
  file->fd_ = fd;
  file->hostPath_ = std::move(host);
  file->unnamed_ = true;
  return 0;
}

int File::Publish(std::string_view path) {
  if (fd_ < 0 || !unnamed_) return kDosInvalidHandle;
  std::string host;
  if (int error = Prepare(path, IoOp::kRename, &host)) return error;
  DirectoryChange arriving(host);
  int result = 0;
  if (hiddenPath_.empty()) {
    // The descriptor itself is linked where the process may do so (a kernel that lets the opener
    // of the file, or a privileged process): that spares the lookup of its /proc name. Where it
    // may not, the call fails with ENOENT and the /proc name is used from then on.
    static bool linkDescriptor = true;
    result = -1;
    errno = ENOENT;
    if (linkDescriptor) result = linkat(fd_, "", AT_FDCWD, host.c_str(), AT_EMPTY_PATH);
    if (result != 0 && errno == ENOENT) {
      std::string self = "/proc/self/fd/" + std::to_string(fd_);
      result = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, host.c_str(), AT_SYMLINK_FOLLOW);
      // The link by /proc worked where the descriptor's did not: the descriptor's is not allowed.
      if (result == 0) linkDescriptor = false;
    }
  } else {
    result = renameat2(AT_FDCWD, hiddenPath_.c_str(), AT_FDCWD, host.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      // Without the no-replace rename a hard link is just as exclusive.
      result = link(hiddenPath_.c_str(), host.c_str());
      if (result == 0) unlink(hiddenPath_.c_str());
    }
  }
  if (result != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kOpen, host);
  }
  arriving.Added();
  unnamed_ = false;
  hiddenPath_.clear();
  KeepSpareText(hostPath_);
  hostPath_ = std::move(host);
  return 0;
}

int File::Read(void* buffer, size_t n, size_t* got) {
  *got = 0;
  openedSize_ = -1;
  CheckBreak();
  if (int error = Fault(IoOp::kRead, hostPath_)) return error;
  if (fd_ < 0) return kDosInvalidHandle;
  if (ahead_ && aheadGiven_ < aheadSize_) {
    // What the look at the start has read already: the host's position is past it.
    *got = std::min(n, aheadSize_ - aheadGiven_);
    std::memcpy(buffer, ahead_.get() + aheadGiven_, *got);
    aheadGiven_ += *got;
    if (aheadGiven_ == aheadSize_) ForgetAhead();
    return 0;
  }
  // A plain file's read that comes short of what was asked found its end at that moment; at the
  // size the open found, nothing was added since either. A last read to find nothing more would
  // only cost a call: a file still growing is read as it was then, as it would be if it grew just
  // after that last read.
  if (readToEnd_) return 0;
  return ReadOn(buffer, n, got);
}

int File::ReadOn(void* buffer, size_t n, size_t* got) {
  for (;;) {
    ssize_t count = read(fd_, buffer, n);
    if (count >= 0) {
      *got = static_cast<size_t>(count);
      if (readSize_ >= 0 && readSoFar_ == 0) {
        headSize_ = std::min(*got, head_.size());
        std::memcpy(head_.data(), buffer, headSize_);
      }
      if (readSize_ >= 0) {
        readSoFar_ += count;
        readToEnd_ = *got < n && readSoFar_ == readSize_;
      }
      return 0;
    }
    int err = errno;
    if (err != EINTR) return DosErrorFromErrno(err, IoOp::kRead, hostPath_);
    CheckBreak();
  }
}

int File::ReadAt(int64_t position, void* buffer, size_t n, size_t* got) {
  *got = 0;
  openedSize_ = -1;
  CheckBreak();
  if (int error = Fault(IoOp::kRead, hostPath_)) return error;
  if (fd_ < 0) return kDosInvalidHandle;
  constexpr size_t kAheadBlock = 64 * 1024;  // as a CRC reads
  if (position == 0 && n < kAheadBlock && readSize_ >= 0 && readSoFar_ == 0 && !readToEnd_) {
    // A byte more than the open found, so that a small file's one read also finds its end.
    const size_t size = static_cast<size_t>(std::min<int64_t>(kAheadBlock, readSize_ + 1));
    // One block goes from file to file: a toss looks at the start of every file it places, and
    // a block of this size made anew costs more than the look.
    std::unique_ptr<char[]>& spare = SpareAheadBlock();
    ahead_ = spare ? std::move(spare) : std::make_unique_for_overwrite<char[]>(kAheadBlock);
    aheadSize_ = 0;
    aheadGiven_ = 0;
    if (int error = ReadOn(ahead_.get(), size, &aheadSize_)) {
      ForgetAhead();
      return error;
    }
  }
  if (position >= 0 && static_cast<uint64_t>(position) + n <= headSize_) {
    *got = n;
    std::memcpy(buffer, head_.data() + position, n);
    return 0;
  }
  if (ahead_ && position >= 0 && static_cast<uint64_t>(position) < aheadSize_) {
    *got = std::min(n, aheadSize_ - static_cast<size_t>(position));
    std::memcpy(buffer, ahead_.get() + position, *got);
    return 0;
  }
  for (;;) {
    ssize_t count = pread(fd_, buffer, n, static_cast<off_t>(position));
    if (count >= 0) {
      *got = static_cast<size_t>(count);
      return 0;
    }
    int err = errno;
    if (err != EINTR) return DosErrorFromErrno(err, IoOp::kRead, hostPath_);
    CheckBreak();
  }
}

bool File::ReadWholeAsOpened(int64_t* size, int64_t* secondsSinceEpoch) const {
  if (fd_ < 0 || readSize_ < 0 || readSoFar_ != readSize_ || (ahead_ && aheadGiven_ < aheadSize_)) {
    return false;
  }
  // Read to the end: the last read came short there, or the whole file was one block's look.
  if (!readToEnd_) return false;
  *size = readSize_;
  *secondsSinceEpoch = openedTime_;
  return true;
}

void File::ForgetReadEnd() {
  readSize_ = -1;
  readSoFar_ = 0;
  readToEnd_ = false;
  headSize_ = 0;
  ForgetAhead();
}

void File::ForgetAhead() {
  if (ahead_ && !SpareAheadBlock()) {
    SpareAheadBlock() = std::move(ahead_);
  } else {
    ahead_.reset();
  }
  aheadSize_ = 0;
  aheadGiven_ = 0;
}

int File::Write(const void* buffer, size_t n) {
  openedSize_ = -1;
  ForgetReadEnd();
  CheckBreak();
  if (int error = Fault(IoOp::kWrite, hostPath_)) return error;
  return WriteAll(fd_, hostPath_, static_cast<const char*>(buffer), n, true);
}

int File::AppendWhole(const void* buffer, size_t n) {
  openedSize_ = -1;
  ForgetReadEnd();
  CheckBreak();
  if (int error = Fault(IoOp::kWrite, hostPath_)) return error;
  size_t done = 0;
  int error = WriteAll(fd_, hostPath_, static_cast<const char*>(buffer), n, true, &done);
  // What did land lies at the end: the file's size now, less that, is its size before.
  struct stat info;
  if (error != 0 && done > 0 && fstat(fd_, &info) == 0 &&
      info.st_size >= static_cast<off_t>(done)) {
    (void)ftruncate(fd_, info.st_size - static_cast<off_t>(done));  // the write's code tells
  }
  return error;
}

int File::WriteQuietly(const void* buffer, size_t n) {
  openedSize_ = -1;
  ForgetReadEnd();
  if (int error = Fault(IoOp::kWrite, hostPath_)) return error;
  return WriteAll(fd_, hostPath_, static_cast<const char*>(buffer), n, false);
}

int File::Seek(int64_t position) {
  openedSize_ = -1;
  ForgetReadEnd();
  CheckBreak();
  if (int error = Fault(IoOp::kOther, hostPath_)) return error;
  if (fd_ < 0) return kDosInvalidHandle;
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kOther, hostPath_);
  }
  return 0;
}

bool File::AppendFromNowOn() {
  if (fd_ < 0) return false;
  const int flags = fcntl(fd_, F_GETFL);
  return flags >= 0 && ((flags & O_APPEND) || fcntl(fd_, F_SETFL, flags | O_APPEND) == 0);
}

int File::Truncate(int64_t size) {
  openedSize_ = -1;
  ForgetReadEnd();
  CheckBreak();
  if (int error = Fault(IoOp::kWrite, hostPath_)) return error;
  if (fd_ < 0) return kDosInvalidHandle;
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kWrite, hostPath_);
  }
  return 0;
}

int File::Sync() {
  CheckBreak();
  if (int error = Fault(IoOp::kWrite, hostPath_)) return error;
  if (fd_ < 0) return kDosInvalidHandle;
  if (fsync(fd_) != 0) {
    int err = errno;
    // Some file systems (pipes aside, none we write to) cannot sync; that is no write error.
    if (err != EINVAL && err != EROFS) return DosErrorFromErrno(err, IoOp::kWrite, hostPath_);
  }
  return 0;
}

int64_t File::Size() const {
  CheckBreak();
  if (fd_ >= 0 && openedSize_ >= 0) return openedSize_;
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

int File::Stamp(LocalTime* stamp) const {
  CheckBreak();
  if (int error = Fault(IoOp::kOther, hostPath_)) return error;
  struct stat info;
  if (fd_ < 0) return kDosInvalidHandle;
  if (fstat(fd_, &info) != 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kOther, hostPath_);
  }
  *stamp = LocalTimeOf(static_cast<int64_t>(info.st_mtim.tv_sec));
  return 0;
}

int File::Close() {
  CheckBreak();
  if (unnamed_) {
    Discard();
    return 0;
  }
  if (fd_ < 0) return 0;
  openedSize_ = -1;
  ForgetReadEnd();
  int result = close(std::exchange(fd_, -1));
  int err = errno;
  // Linux releases the descriptor even when close is interrupted, so EINTR is not a failure.
  if (result != 0 && err != EINTR) return DosErrorFromErrno(err, IoOp::kWrite, hostPath_);
  return 0;
}

int LockForRun(std::string_view path, int waitSeconds, const std::function<void()>& waiting) {
  std::string host;
  if (int error = Prepare(path, IoOp::kOpen, &host)) return error;
  // Opened once and kept for the rest of the process: closing any descriptor of the file would
  // not release the lock (flock belongs to the open file), but closing this one would.
  static int lockFd = -1;
  if (lockFd >= 0) return 0;
  int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    return DosErrorFromErrno(err, IoOp::kOpen, host);
  }
  GiveToDirectoryOwner(fd, host);
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  bool told = false;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lockFd = fd;
      return 0;
    }
    int err = errno;
    if (err != EWOULDBLOCK && err != EINTR) {
      close(fd);
      return DosErrorFromErrno(err, IoOp::kOpen, host);
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= waitSeconds) {
      close(fd);
      return kDosLockViolation;
    }
    if (!told && waiting) {
      told = true;
      waiting();
    }
    struct timespec pause = {0, 100'000'000};
    nanosleep(&pause, nullptr);
    try {
      CheckBreak();
    } catch (...) {
      close(fd);
      throw;
    }
  }
}

void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

void SetHiddenNamesForTest(bool hidden) { HiddenNamesFlag() = hidden; }

}  // namespace quorv::fs
