#include "platform/host_path.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"

namespace quorv {
namespace {

// A directory whose last change is this recent may have changed again in the same tick of the file
// system's clock without its time showing it (two seconds covers the coarsest clocks, FAT's).
constexpr int64_t kRacyNanoseconds = 2'000'000'000;
// More directories than a run uses; past it the listings are simply read again.
constexpr size_t kMaxListings = 1024;

// What tells one state of a directory from another.
struct DirStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const DirStamp&) const = default;
};

DirStamp StampFrom(const struct stat& info) {
  return DirStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                  static_cast<int64_t>(info.st_mtim.tv_sec),
                  static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

std::optional<DirStamp> StampOf(const std::string& directory) {
  struct stat info;
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return StampFrom(info);
}

int64_t NowNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The names of one directory, each found by its spelling without regard to ASCII case. The names
// stand one after another in one block of text and an open-addressing table holds their places:
// a directory of a hundred thousand messages costs a few megabytes, not tens.
class NameTable {
 public:
  void Clear() {
    text_.clear();
    slots_.clear();
    live_ = used_ = dead_ = 0;
  }

  void Add(std::string_view real) {
    if (Contains(real)) return;
    if ((used_ + 1) * 2 > slots_.size()) Rebuild(live_ * 3);
    uint32_t place = static_cast<uint32_t>(text_.size()) + 1;
    text_.append(real);
    text_.push_back('\0');
    Insert(place, FoldedHash(real));
    ++live_;
    ++used_;
  }

  void Remove(std::string_view real) {
    for (size_t i = FirstSlot(real);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_.empty() || slots_[i] == kEmpty) return;
      if (slots_[i] != kRemoved && NameAt(slots_[i]) == real) {
        slots_[i] = kRemoved;
        --live_;
        ++dead_;
        return;
      }
    }
  }

  // The exact spelling when `preferExact` and it is there, else the first in byte order of the
  // names that equal `name` without regard to case.
  // The view is valid until the table next changes.
  std::optional<std::string_view> Spelling(std::string_view name, bool preferExact) const {
    std::optional<std::string_view> best;
    if (slots_.empty()) return std::nullopt;
    for (size_t i = FirstSlot(name); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == kRemoved) continue;
      std::string_view real = NameAt(slots_[i]);
      if (!SameFolded(real, name)) continue;
      if (preferExact && real == name) return real;
      if (!best || real < *best) best = real;
    }
    return best;
  }

 private:
  static constexpr uint32_t kEmpty = 0;
  static constexpr uint32_t kRemoved = 0xFFFFFFFF;

  static uint64_t FoldedHash(std::string_view name) {
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (char c : name)
      hash = (hash ^ static_cast<unsigned char>(UpperCaseChar(c))) * 0x100000001B3ull;
    return hash;
  }
  static bool SameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
    }
    return true;
  }
  std::string_view NameAt(uint32_t place) const {
    return std::string_view(text_.data() + place - 1);
  }
  size_t FirstSlot(std::string_view name) const {
    return slots_.empty() ? 0 : static_cast<size_t>(FoldedHash(name)) & (slots_.size() - 1);
  }
  bool Contains(std::string_view real) const {
    if (slots_.empty()) return false;
    for (size_t i = FirstSlot(real); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] != kRemoved && NameAt(slots_[i]) == real) return true;
    }
    return false;
  }
  void Insert(uint32_t place, uint64_t hash) {
    size_t i = static_cast<size_t>(hash) & (slots_.size() - 1);
    while (slots_[i] != kEmpty) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = place;
  }
  // A table of `wanted` slots or more (a power of two) with the live names only. The names' text
  // is copied without the removed ones only once they are as many as the live ones: a table that
  // only grows keeps its text where it is, and never holds two copies of it.
  void Rebuild(size_t wanted) {
    size_t size = 16;
    while (size < wanted) size *= 2;
    std::vector<uint32_t> old = std::move(slots_);
    slots_.assign(size, kEmpty);
    used_ = live_;
    if (dead_ < live_) {
      for (uint32_t place : old) {
        if (place != kEmpty && place != kRemoved) Insert(place, FoldedHash(NameAt(place)));
      }
      return;
    }
    dead_ = 0;
    std::string text;
    for (uint32_t place : old) {
      if (place == kEmpty || place == kRemoved) continue;
      std::string_view real = NameAt(place);
      uint32_t moved = static_cast<uint32_t>(text.size()) + 1;
      text.append(real);
      text.push_back('\0');
      Insert(moved, FoldedHash(real));
    }
    text_ = std::move(text);
  }

  std::string text_;             // the names, each ended by a NUL
  std::vector<uint32_t> slots_;  // 1 + the place of a name in text_, or kEmpty or kRemoved
  size_t live_ = 0;              // names in the table
  size_t used_ = 0;              // slots not empty: names and removed ones
  size_t dead_ = 0;              // removed names whose text is still in text_
};

// Steps of work: within one, what a lookup checked is trusted by the later lookups of the same step
// (see BeginPathStep). 0 while no step is under way.
struct PathSteps {
  uint64_t current = 0;
  uint64_t next = 1;
};
PathSteps& Steps() {
  static PathSteps steps;
  return steps;
}
// True when `checkedIn` is the step under way.
bool CheckedThisStep(uint64_t checkedIn) { return checkedIn != 0 && checkedIn == Steps().current; }

struct Listing {
  // For a listing kept current from the kernel's reports of the directory's changes (inotify):
  // the watch; -1 for one checked against the directory's time instead. Only the device and inode
  // of `stamp` count for a watched listing.
  int watch = -1;
  DirStamp stamp;
  // The stamp that the last change of our own gave the directory: a listing read at that stamp is
  // not racy, whatever its age, since the change that made it was ours.
  DirStamp ownStamp;
  bool racy = false;
  // The step in which the directory was last seen at `stamp`, or last changed by us to it.
  uint64_t checkedIn = 0;
  NameTable names;
};

// Maps keyed by text, looked up with a view of it, so that a lookup makes no string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

TextMap<Listing>& Listings() {
  static TextMap<Listing> listings;
  return listings;
}

// True when the kernel hears of every change of `directory`: its file system is local. A network
// file system reports only the changes made through this machine, and a mailer on another one may
// write to it.
bool ReportsEveryChange(const std::string& directory) {
  struct statfs info;
  if (statfs(directory.c_str(), &info) != 0) return false;
  switch (static_cast<uint64_t>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
    case 0x2FC12FC1:  // zfs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
    case 0x7366746E:  // ntfs3
    case 0x794C7630:  // overlayfs, as in a container
      return true;
    default:
      return false;
  }
}

// The kernel's reports of changes to the remembered directories. A listing that is watched learns
// every change, this program's and any other's, from them, in the order they were made: it needs
// no stat of the directory before or after a change of its own, and no second reading when the
// directory changed within a tick of the file system's clock. Where watches cannot be had (the
// user's limit is spent), listings fall back to the directory's time.
class Watcher {
 public:
  // Starts watching `directory` for its listing; -1 when it cannot be watched. The watch is made
  // before the directory is read, so that no change made meanwhile goes unreported.
  int Watch(const std::string& directory) {
    if (fd_ < 0 && !failed_) {
      fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      failed_ = fd_ < 0;
    }
    if (fd_ < 0 || !ReportsEveryChange(directory)) return -1;
    int watch = inotify_add_watch(fd_, directory.c_str(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (watch < 0) return -1;
    // One directory reached by two paths has one watch: only the first listing of it uses it.
    if (!watched_.emplace(watch, directory).second) return -1;
    return watch;
  }

  void Unwatch(int watch) {
    if (watch < 0 || watched_.erase(watch) == 0) return;
    inotify_rm_watch(fd_, watch);
  }

  // Applies the changes reported since the last call to the listings. Within a step it is done
  // once: the step trusts what it has seen, as it trusts a directory's stamp.
  void CatchUp();

  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    watched_.clear();
  }

 private:
  int fd_ = -1;
  bool failed_ = false;
  uint64_t caughtUpIn_ = 0;                    // the step of the last CatchUp
  std::unordered_map<int, std::string> watched_;  // watch -> the directory of its listing
};

Watcher& Watches() {
  static Watcher watcher;
  return watcher;
}

void DropListing(TextMap<Listing>::iterator it) {
  Watches().Unwatch(it->second.watch);
  Listings().erase(it);
}

void DropAllListings() {
  Listings().clear();
  Watches().Reset();
}

// True when `listing` still describes the directory that a stat has just shown at `seen`.
bool Current(const Listing& listing, const DirStamp& seen) {
  if (listing.watch >= 0) {
    return listing.stamp.device == seen.device && listing.stamp.inode == seen.inode;
  }
  return listing.stamp == seen;
}

void Watcher::CatchUp() {
  if (fd_ < 0) return;
  const uint64_t step = Steps().current;
  if (step != 0 && caughtUpIn_ == step) return;
  caughtUpIn_ = step;
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // EAGAIN: nothing more reported
    // A read that left room for the longest report took every report there was.
    const bool all = static_cast<size_t>(got) + sizeof(struct inotify_event) + NAME_MAX + 1 <=
                     sizeof buffer;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Reports were lost: no listing can be trusted.
        DropAllListings();
        return;
      }
      auto owner = watched_.find(event->wd);
      if (owner == watched_.end()) continue;
      auto& listings = Listings();
      auto it = listings.find(owner->second);
      if (it == listings.end() || it->second.watch != event->wd) continue;
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        DropListing(it);
        continue;
      }
      std::string_view name(event->len > 0 ? event->name : "");  // NUL-padded
      if (name.empty()) continue;
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) it->second.names.Add(name);
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) it->second.names.Remove(name);
    }
    if (all) return;
  }
}

bool ReadListing(const std::string& directory, const DirStamp& stamp, Listing* listing) {
  Watches().Unwatch(listing->watch);
  listing->watch = Watches().Watch(directory);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  listing->names.Clear();
  while (struct dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing->names.Add(name);
  }
  closedir(dir);
  listing->stamp = stamp;
  listing->checkedIn = Steps().current;
  int64_t changed = stamp.seconds * 1'000'000'000 + stamp.nanoseconds;
  listing->racy = listing->watch < 0 && NowNanoseconds() - changed < kRacyNanoseconds &&
                  !(stamp == listing->ownStamp);
  return true;
}

// The first name of `directory` in byte order that equals `name` without regard to ASCII case.
// `known` is the directory's stamp when the caller has just taken it.
std::optional<std::string> FindOtherSpelling(const std::string& directory, std::string_view name,
                                             std::optional<DirStamp> known = std::nullopt) {
  std::optional<DirStamp> stamp = known ? known : StampOf(directory);
  if (!stamp) return std::nullopt;
  Watches().CatchUp();
  auto& listings = Listings();
  auto it = listings.find(directory);
  bool fresh = false;
  if (it == listings.end() || !Current(it->second, *stamp)) {
    if (it == listings.end()) {
      if (listings.size() >= kMaxListings) DropAllListings();
      it = listings.emplace(directory, Listing{}).first;
    }
    if (!ReadListing(directory, *stamp, &it->second)) {
      DropListing(it);
      return std::nullopt;
    }
    fresh = true;
  }
  std::optional<std::string_view> found = it->second.names.Spelling(name, false);
  if (!found && it->second.racy && !fresh) {
    if (!ReadListing(directory, *stamp, &it->second)) {
      DropListing(it);
      return std::nullopt;
    }
    found = it->second.names.Spelling(name, false);
  }
  if (!found) return std::nullopt;
  return std::string(*found);
}

// What a listing still current at `stamp` says of `name`: known is false when there is no such
// listing, or when it finds nothing but may be missing a change made in the same clock tick.
struct ListedName {
  bool known = false;
  // The exact one when it exists, else the first other; valid until the listing changes.
  std::optional<std::string_view> spelling;
};

ListedName LookUpListed(const std::string& directory, const DirStamp& stamp,
                        std::string_view name) {
  Watches().CatchUp();
  auto& listings = Listings();
  auto it = listings.find(directory);
  if (it == listings.end() || !Current(it->second, stamp)) return {};
  std::optional<std::string_view> found = it->second.names.Spelling(name, true);
  if (!found && it->second.racy) return {};
  return {true, found};
}

void Append(std::string* path, std::string_view component) {
  if (!path->empty() && path->back() != '/') path->push_back('/');
  path->append(component);
}

// Directories of absolute program paths already looked up: the path as written (its names joined
// with "/" to the base, no trailing separator) -> the host path found and the directory's
// identity. Area paths are upper-cased, so every file of an area would otherwise cost a failing
// lstat and a directory stat for every name of the area's path, several times over. An entry is
// used only after one stat shows the same directory still there under the host path; no change
// of the program's own can make it wrong otherwise, since the program never creates a second
// spelling of a name that exists (its own paths are looked up first), and a directory it removes
// or renames drops the entries at and below it. Relative paths are not kept: they depend on the
// current directory.
struct ResolvedDirectory {
  std::string host;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t checkedIn = 0;  // the step in which a stat last showed it there
};

TextMap<ResolvedDirectory>& ResolvedDirectories() {
  static TextMap<ResolvedDirectory> resolved;
  return resolved;
}

void RememberDirectory(std::string_view asWritten, const std::string& host, const DirStamp& stamp) {
  auto& resolved = ResolvedDirectories();
  if (resolved.size() >= kMaxListings) resolved.clear();
  resolved.insert_or_assign(std::string(asWritten),
                            ResolvedDirectory{host, stamp.device, stamp.inode, Steps().current});
}

// The stamp of `directory` that its listing holds, when a stat of this step has shown it or our
// own change of this step has made it: a lookup needs no stat of its own then.
std::optional<DirStamp> TrustedStamp(const std::string& directory) {
  auto& listings = Listings();
  auto it = listings.find(directory);
  if (it == listings.end() || !CheckedThisStep(it->second.checkedIn)) return std::nullopt;
  return it->second.stamp;
}

// Notes that a stat of this step has just shown `directory` at `stamp`.
void SeenAt(const std::string& directory, const DirStamp& stamp) {
  auto& listings = Listings();
  auto it = listings.find(directory);
  if (it != listings.end() && Current(it->second, stamp)) it->second.checkedIn = Steps().current;
}

// The directory of the last name that ToHostPath looked up, with the stamp it found it at. A file
// service changes that directory right after looking the name up; its DirectoryChange takes the
// stamp from here instead of taking it again, once. The change could come between the two stats
// as well as between the second one and the service's own call.
struct LastStamp {
  std::string directory;
  DirStamp stamp;
};
std::optional<LastStamp>& JustStamped() {
  static std::optional<LastStamp> last;
  return last;
}

// Absolute paths spelled as they exist, as an lstat of the step under way found them: the path as
// written -> the step and the kind of entry found. A file's work asks about its inbound file and
// its TIC several times over.
struct ExistingEntry {
  uint64_t step = 0;
  unsigned kind = 0;  // the S_IFMT bits of the lstat
};
TextMap<ExistingEntry>& ExistingThisStep() {
  static TextMap<ExistingEntry> existing;
  return existing;
}

// Drops what is known of `hostPath` and of everything below it.
void ForgetResolvedBelow(const std::string& hostPath) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto below = [&](const std::string& host) {
    return host.compare(0, path.size(), path) == 0 &&
           (host.size() == path.size() || host[path.size()] == '/' || path == "/");
  };
  std::erase_if(ResolvedDirectories(), [&](const auto& entry) { return below(entry.second.host); });
  std::erase_if(ExistingThisStep(), [&](const auto& entry) { return below(entry.first); });
  // The listing of a directory the program has renamed or removed: a directory made later under
  // the same path is another one.
  auto& listings = Listings();
  for (auto it = listings.begin(); it != listings.end();) {
    auto next = std::next(it);
    if (below(it->first)) DropListing(it);
    it = next;
  }
}

// The directory that an empty resolved path stands for.
const std::string& DirectoryOf(const std::string& resolved) {
  static const std::string kCurrent = ".";
  return resolved.empty() ? kCurrent : resolved;
}

// One step of the walk that the remembered listing could not answer with a spelling: `known` when
// it did answer, that there is no such name. `asWrittenMissing` is the whole path as written when
// an lstat of it has just failed. `lost` is set (and stays so) once a name matched nothing.
void WalkOn(std::string_view component, bool known, const std::string* asWrittenMissing,
            const std::optional<DirStamp>& directoryStamp, std::string* resolved, bool* lost,
            bool* absent) {
  std::string candidate = *resolved;
  Append(&candidate, component);
  if (known) {
    *resolved = std::move(candidate);
    *lost = true;
    *absent = true;
  } else if (*lost || component == "." || component == ".." ||
             (!(asWrittenMissing != nullptr && candidate == *asWrittenMissing) &&
              HostEntryExists(candidate))) {
    *resolved = std::move(candidate);
  } else {
    std::optional<std::string> other =
        FindOtherSpelling(DirectoryOf(*resolved), component, directoryStamp);
    if (other) {
      Append(resolved, *other);
    } else {
      *resolved = std::move(candidate);
      *lost = true;
    }
  }
}

}  // namespace

bool HostEntryExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

void SplitHostPath(const std::string& hostPath, std::string* directory, std::string* name) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory->assign(1, '.');
    *name = path;
  } else {
    *directory = path.substr(0, slash == 0 ? 1 : slash);
    *name = path.substr(slash + 1);
  }
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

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

HostPath ToHostPath(std::string_view programPath) {
  std::string base;  // "" for a relative path
  size_t start = 0;
  if (programPath.size() >= 2 && programPath[1] == ':' &&
      ((programPath[0] >= 'A' && programPath[0] <= 'Z') ||
       (programPath[0] >= 'a' && programPath[0] <= 'z'))) {
    std::string variable = "QUORV_DRIVE_";
    variable.push_back(static_cast<char>(programPath[0] & ~0x20));
    const char* root = getenv(variable.c_str());
    if (root == nullptr || *root == '\0') return {"", kDosPathNotFound};
    base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    start =
        2;  // "C:FOO" is taken from the drive's root, as there is no current directory per drive
  } else if (!programPath.empty() && IsPathSeparator(programPath.front())) {
    base = "/";
  }

  // Scratch kept from call to call: a lookup makes as few allocations as it can.
  static std::vector<std::string_view> components;
  components.clear();
  for (size_t k = start; k < programPath.size();) {
    size_t end = k;
    while (end < programPath.size() && !IsPathSeparator(programPath[end])) ++end;
    if (end > k) components.push_back(programPath.substr(k, end - k));
    k = end + 1;
  }
  bool trailing = EndsWithSeparator(programPath.substr(start));

  bool absent = false;  // a listing current for this lookup holds no entry of a name on the way
  unsigned kind = 0;    // what an lstat of this step found at the path as written
  auto finish = [&](std::string path) {
    if (trailing && !path.empty() && path.back() != '/') path.push_back('/');
    return HostPath{std::move(path), 0, absent, kind};
  };
  JustStamped().reset();
  // The names joined to the base as written; prefix(k) is the part of it up to the k-th name.
  std::string asWritten;
  asWritten.reserve(base.size() + programPath.size() + 1);
  asWritten = base;
  static std::vector<size_t> ends;
  ends.assign(components.size() + 1, 0);
  ends[0] = base.size();
  for (size_t k = 0; k < components.size(); ++k) {
    Append(&asWritten, components[k]);
    ends[k + 1] = asWritten.size();
  }
  auto prefix = [&](size_t k) { return std::string_view(asWritten).substr(0, ends[k]); };
  if (components.empty()) return finish(asWritten);
  const bool remember = !base.empty();

  // Where the walk starts: the deepest directory already looked up that is still there.
  size_t resolvedCount = 0;
  std::string resolved = base;
  std::optional<DirStamp> resolvedStamp;
  bool asWrittenMissing = false;  // an lstat of the whole path as written failed
  bool resolvedFresh = true;      // resolvedStamp comes from a stat of this lookup
  if (remember) {
    auto& known = ResolvedDirectories();
    // A directory itself, already checked in this step.
    if (auto it = known.find(asWritten);
        it != known.end() && CheckedThisStep(it->second.checkedIn)) {
      return finish(it->second.host);
    }
    for (size_t k = components.size() - 1; k >= 1 && resolvedCount == 0; --k) {
      auto it = known.find(prefix(k));
      if (it == known.end()) continue;
      if (CheckedThisStep(it->second.checkedIn)) {
        if (std::optional<DirStamp> trusted = TrustedStamp(it->second.host)) {
          resolved = it->second.host;
          resolvedCount = k;
          resolvedStamp = trusted;
          resolvedFresh = false;
          break;
        }
      }
      std::optional<DirStamp> stamp = StampOf(it->second.host);
      if (stamp && stamp->device == it->second.device && stamp->inode == it->second.inode) {
        resolved = it->second.host;
        resolvedCount = k;
        resolvedStamp = stamp;
        it->second.checkedIn = Steps().current;
        SeenAt(resolved, *stamp);
      } else {
        known.erase(it);
      }
    }
  }

  if (resolvedCount == 0) {
    // The usual case: every name is spelled as it exists, or only the last one is new.
    if (remember && Steps().current != 0) {
      auto& existing = ExistingThisStep();
      if (auto it = existing.find(asWritten);
          it != existing.end() && CheckedThisStep(it->second.step)) {
        kind = it->second.kind;
        return finish(asWritten);
      }
    }
    if (struct stat info; lstat(asWritten.c_str(), &info) == 0) {
      if (remember && Steps().current != 0) {
        kind = info.st_mode & S_IFMT;
        ExistingThisStep()[asWritten] = {Steps().current, kind};
        if (S_ISDIR(info.st_mode)) {
          // A directory itself, such as the one an unnamed file is made in: the lookups of the
          // names in it need no stat of their own in this step.
          const DirStamp stamp = StampFrom(info);
          RememberDirectory(asWritten, asWritten, stamp);
          SeenAt(asWritten, stamp);
        }
      }
      return finish(asWritten);
    }
    asWrittenMissing = true;
    if (components.size() >= 2) {
      const std::string parent(prefix(components.size() - 1));
      std::optional<DirStamp> stamp = remember ? StampOf(parent) : std::nullopt;
      if (stamp) {
        RememberDirectory(parent, parent, *stamp);
        resolvedStamp = stamp;
      }
      if (stamp || HostEntryExists(parent)) {
        resolved = parent;
        resolvedCount = components.size() - 1;
      }
    }
  }

  bool lost = false;  // below a name that matched nothing, nothing can match
  resolved.reserve(asWritten.size() + 1);
  for (size_t k = resolvedCount; k < components.size(); ++k) {
    std::string_view component = components[k];
    const std::string& directory = DirectoryOf(resolved);
    std::optional<DirStamp> directoryStamp = std::exchange(resolvedStamp, std::nullopt);
    // A listing kept in step with the directory answers without a lookup in it, which costs a
    // search of the directory's entries for every new name in a directory of thousands.
    ListedName listed;
    if (!lost && directoryStamp && component != "." && component != "..") {
      listed = LookUpListed(directory, *directoryStamp, component);
    }
    if (directoryStamp && resolvedFresh && k + 1 == components.size()) {
      JustStamped() = LastStamp{directory, *directoryStamp};
    }
    resolvedFresh = true;
    if (listed.known && listed.spelling) {
      Append(&resolved, *listed.spelling);
    } else {
      WalkOn(component, listed.known, asWrittenMissing ? &asWritten : nullptr, directoryStamp,
             &resolved, &lost, &absent);
    }
    if (remember && !lost && k + 1 < components.size()) {
      resolvedStamp = StampOf(resolved);
      if (resolvedStamp) RememberDirectory(prefix(k + 1), resolved, *resolvedStamp);
    }
  }
  return finish(resolved);
}

DirectoryChange::DirectoryChange(const std::string& hostPath) {
  SplitHostPath(hostPath, &directory_, &name_);
  std::optional<LastStamp> last = std::exchange(JustStamped(), std::nullopt);
  Watches().CatchUp();
  auto& listings = Listings();
  auto it = listings.find(directory_);
  if (it == listings.end()) return;
  // A watched listing learns of any change made before ours from the reports; one that a stat of
  // this step has shown is still the directory's. A relative one may name another directory since
  // (the current directory changes): it is always checked.
  if (it->second.watch >= 0 && CheckedThisStep(it->second.checkedIn) &&
      directory_.front() == '/') {
    tracked_ = true;
    return;
  }
  std::optional<DirStamp> stamp =
      last && last->directory == directory_ ? last->stamp : StampOf(directory_);
  if (stamp && Current(it->second, *stamp)) {
    tracked_ = true;
    it->second.checkedIn = Steps().current;
  } else {
    DropListing(it);
  }
}

DirectoryChange::~DirectoryChange() {
  if (!tracked_) return;
  // The change failed: what became of the directory is not known, so a stat checks it next time.
  auto& listings = Listings();
  auto it = listings.find(directory_);
  if (it != listings.end()) it->second.checkedIn = 0;
}

void DirectoryChange::Added() { Apply(true); }

void DirectoryChange::Removed() { Apply(false); }

void DirectoryChange::Apply(bool added) {
  if (!added && !directory_.empty() && directory_.front() == '/') {
    ForgetResolvedBelow(directory_ == "/" ? "/" + name_ : directory_ + "/" + name_);
  }
  if (!tracked_) return;
  tracked_ = false;
  auto& listings = Listings();
  auto it = listings.find(directory_);
  if (it == listings.end()) return;
  Listing& listing = it->second;
  // A watched listing's report of this change comes too, and changes nothing then; the step's
  // later lookups need the name now. Any other takes the stamp our change gave the directory.
  std::optional<DirStamp> stamp;
  if (listing.watch < 0) {
    stamp = StampOf(directory_);
    if (!stamp) {
      DropListing(it);
      return;
    }
  }
  if (added) {
    listing.names.Add(name_);
  } else {
    listing.names.Remove(name_);
  }
  if (stamp) {
    listing.stamp = *stamp;
    listing.ownStamp = *stamp;
  }
  listing.checkedIn = Steps().current;
}

void BeginPathStep() {
  Steps().current = Steps().next++;
  ExistingThisStep().clear();
}

void EndPathSteps() {
  Steps().current = 0;
  ExistingThisStep().clear();
}

void DistrustPathChecks() {
  if (Steps().current != 0) BeginPathStep();
}

bool KnownDirectoryIdentity(const std::string& hostDirectory, uint64_t* device, uint64_t* inode) {
  // A relative path names what the current directory makes of it now.
  if (hostDirectory.empty() || hostDirectory.front() != '/') return false;
  auto& listings = Listings();
  auto it = listings.find(hostDirectory);
  if (it == listings.end() || !CheckedThisStep(it->second.checkedIn)) return false;
  *device = it->second.stamp.device;
  *inode = it->second.stamp.inode;
  return true;
}

void ForgetDirectoryListings() {
  DropAllListings();
  ResolvedDirectories().clear();
}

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
    if (here + '/' != base && !here.starts_with(base)) continue;
    std::string path = std::string(1, drive) + ":\\";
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
