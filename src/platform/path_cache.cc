#include "platform/path_cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <iterator>
#include <utility>

namespace quorv {
namespace {

// A directory whose last change is this recent may have changed again in the same tick of the file
// system's clock without its time showing it (two seconds covers the coarsest clocks, FAT's).
constexpr int64_t kRacyNanoseconds = 2'000'000'000;
// More directories than a run uses; past it the listings are simply read again.
constexpr size_t kMaxListings = 1024;

int64_t NowNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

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

void PathCache::BeginStep() {
  ++generation_;
  currentStep_ = nextStep_++;
  existing_.clear();
}

void PathCache::EndSteps() {
  ++generation_;
  currentStep_ = 0;
  existing_.clear();
}

void PathCache::WaitEnded() {
  if (currentStep_ != 0) BeginStep();
}

// True when `listing` still describes the directory that a stat has just shown at `seen`.
bool PathCache::Current(const Listing& listing, const DirStamp& seen) {
  if (listing.watch >= 0) {
    return listing.stamp.device == seen.device && listing.stamp.inode == seen.inode;
  }
  return listing.stamp == seen;
}

const PathCache::Listing* PathCache::FindListing(std::string_view directory) const {
  if (lastListing_ != nullptr && lastListing_->first == directory) return &lastListing_->second;
  auto it = listings_.find(directory);
  if (it == listings_.end()) return nullptr;
  lastListing_ = &*it;
  return &it->second;
}

void PathCache::DropListing(TextMap<Listing>::iterator it) {
  ++generation_;
  if (lastListing_ == &*it) lastListing_ = nullptr;
  watcher_.Unwatch(it->second.watch);
  listings_.erase(it);
}

void PathCache::DropAllListings() {
  ++generation_;
  lastListing_ = nullptr;
  listings_.clear();
  watcher_.Reset();
  // The fill's watch went with the others.
  fill_.lost = true;
  fill_.watch = -1;
}

void PathCache::CatchUp() {
  if (!watcher_.Active()) return;
  if (currentStep_ != 0 && caughtUpIn_ == currentStep_) return;
  caughtUpIn_ = currentStep_;
  // Reports were lost: no listing can be trusted.
  if (!watcher_.CatchUp(*this)) DropAllListings();
}

void PathCache::Added(int watch, const std::string& directory, std::string_view name) {
  if (fill_.active && watch == fill_.watch) fill_.changed = true;
  Listing* listing = FindListing(directory);
  if (listing != nullptr && listing->watch == watch) listing->names.Add(name);
}

void PathCache::Removed(int watch, const std::string& directory, std::string_view name) {
  if (fill_.active && watch == fill_.watch) fill_.changed = true;
  Listing* listing = FindListing(directory);
  if (listing != nullptr && listing->watch == watch) listing->names.Remove(name);
}

void PathCache::Gone(int watch, const std::string& directory) {
  if (fill_.active && watch == fill_.watch) fill_.lost = true;
  auto it = listings_.find(directory);
  if (it != listings_.end() && it->second.watch == watch) DropListing(it);
}

bool PathCache::BeginFill(const std::string& directory) {
  // A relative path names what the current directory makes of it now.
  if (directory.empty() || directory.front() != '/' || FindListing(directory) != nullptr) {
    return false;
  }
  AbandonFill();
  if (listings_.size() >= kMaxListings) return false;
  fill_.active = true;
  fill_.lost = false;
  fill_.changed = false;
  fill_.directory.assign(directory);
  fill_.names.Clear();
  fill_.watch = watcher_.Watch(directory);
  return true;
}

void PathCache::FillName(std::string_view name) {
  if (fill_.active && name != "." && name != "..") fill_.names.Add(name);
}

void PathCache::EndFill(const DirStamp& stamp) {
  if (!fill_.active) return;
  fill_.active = false;
  // A report read while the reading went on may tell of a name the reading has yet to give, or
  // has given already: which, is not known, and the lookups read the directory themselves. The
  // reports still to come are of changes after the reading began, and the listing follows them.
  if (fill_.lost || fill_.changed || FindListing(fill_.directory) != nullptr) {
    if (!fill_.lost) watcher_.Unwatch(fill_.watch);
    fill_.names.Clear();
    return;
  }
  ++generation_;
  Listing& listing = listings_.emplace(fill_.directory, Listing{}).first->second;
  listing.watch = fill_.watch;
  listing.names = std::move(fill_.names);
  fill_.names.Clear();
  listing.stamp = stamp;
  listing.checkedIn = currentStep_;
  const int64_t changed = stamp.seconds * 1'000'000'000 + stamp.nanoseconds;
  listing.racy = listing.watch < 0 && NowNanoseconds() - changed < kRacyNanoseconds;
}

void PathCache::AbandonFill() {
  if (!fill_.active) return;
  fill_.active = false;
  if (!fill_.lost) watcher_.Unwatch(fill_.watch);
  fill_.names.Clear();
}

bool PathCache::ReadListing(const std::string& directory, const DirStamp& stamp, Listing* listing) {
  ++generation_;
  watcher_.Unwatch(listing->watch);
  listing->watch = watcher_.Watch(directory);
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
  listing->checkedIn = currentStep_;
  int64_t changed = stamp.seconds * 1'000'000'000 + stamp.nanoseconds;
  listing->racy = listing->watch < 0 && NowNanoseconds() - changed < kRacyNanoseconds &&
                  !(stamp == listing->ownStamp);
  return true;
}

std::optional<std::string> PathCache::FindOtherSpelling(const std::string& directory,
                                                        std::string_view name,
                                                        std::optional<DirStamp> known) {
  std::optional<DirStamp> stamp = known ? known : StampOf(directory);
  if (!stamp) return std::nullopt;
  CatchUp();
  auto it = listings_.find(directory);
  bool fresh = false;
  if (it == listings_.end() || !Current(it->second, *stamp)) {
    if (it == listings_.end()) {
      if (listings_.size() >= kMaxListings) DropAllListings();
      it = listings_.emplace(directory, Listing{}).first;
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

PathCache::ListedName PathCache::LookUpListed(const std::string& directory, const DirStamp& stamp,
                                              std::string_view name) {
  CatchUp();
  const Listing* listing = FindListing(directory);
  if (listing == nullptr || !Current(*listing, stamp)) return {};
  std::optional<std::string_view> found = listing->names.Spelling(name, true);
  if (!found && listing->racy) return {};
  return {true, found};
}

std::optional<DirStamp> PathCache::TrustedStamp(const std::string& directory) const {
  const Listing* listing = FindListing(directory);
  if (listing == nullptr || !CheckedThisStep(listing->checkedIn)) return std::nullopt;
  return listing->stamp;
}

void PathCache::SeenAt(const std::string& directory, const DirStamp& stamp) {
  Listing* listing = FindListing(directory);
  if (listing != nullptr && Current(*listing, stamp)) NoteChecked(listing->checkedIn);
}

bool PathCache::KnownDirectoryIdentity(const std::string& hostDirectory, uint64_t* device,
                                       uint64_t* inode) const {
  // A relative path names what the current directory makes of it now.
  if (hostDirectory.empty() || hostDirectory.front() != '/') return false;
  auto it = listings_.find(hostDirectory);
  if (it == listings_.end() || !CheckedThisStep(it->second.checkedIn)) return false;
  *device = it->second.stamp.device;
  *inode = it->second.stamp.inode;
  return true;
}

// An entry is used only after one stat shows the same directory still there under the host path;
// no change of the program's own can make it wrong otherwise, since the program never creates a
// second spelling of a name that exists (its own paths are looked up first), and a directory it
// removes or renames drops the entries at and below it (ForgetResolvedBelow).
void PathCache::RememberDirectory(std::string_view asWritten, const std::string& host,
                                  const DirStamp& stamp) {
  if (auto it = resolved_.find(asWritten); it != resolved_.end()) {
    ResolvedDirectory& entry = it->second;
    if (entry.host != host || entry.device != stamp.device || entry.inode != stamp.inode) {
      ++generation_;
      entry.host.assign(host);
      entry.device = stamp.device;
      entry.inode = stamp.inode;
    }
    entry.checkedIn = currentStep_;
    return;
  }
  if (resolved_.size() >= kMaxListings) {
    ++generation_;
    resolved_.clear();
    resolvedLengths_.fill(0);
  }
  ++resolvedLengths_[LengthSlot(asWritten.size())];
  resolved_.emplace(std::string(asWritten),
                    ResolvedDirectory{host, stamp.device, stamp.inode, currentStep_});
}

const std::string* PathCache::ResolvedThisStep(std::string_view asWritten) const {
  if (resolvedLengths_[LengthSlot(asWritten.size())] == 0) return nullptr;
  auto it = resolved_.find(asWritten);
  if (it == resolved_.end() || !CheckedThisStep(it->second.checkedIn)) return nullptr;
  return &it->second.host;
}

std::optional<PathCache::StillThere> PathCache::ResolvedStillThere(std::string_view asWritten) {
  if (resolvedLengths_[LengthSlot(asWritten.size())] == 0) return std::nullopt;
  auto it = resolved_.find(asWritten);
  if (it == resolved_.end()) return std::nullopt;
  if (CheckedThisStep(it->second.checkedIn)) {
    if (std::optional<DirStamp> trusted = TrustedStamp(it->second.host)) {
      return StillThere{&it->second.host, *trusted, false};
    }
  }
  std::optional<DirStamp> stamp = StampOf(it->second.host);
  if (stamp && stamp->device == it->second.device && stamp->inode == it->second.inode) {
    NoteChecked(it->second.checkedIn);
    SeenAt(it->second.host, *stamp);
    return StillThere{&it->second.host, *stamp, true};
  }
  ++generation_;
  --resolvedLengths_[LengthSlot(it->first.size())];
  resolved_.erase(it);
  return std::nullopt;
}

std::optional<unsigned> PathCache::ExistingThisStep(std::string_view asWritten) const {
  if (currentStep_ == 0) return std::nullopt;
  auto it = existing_.find(asWritten);
  if (it == existing_.end() || !CheckedThisStep(it->second.step)) return std::nullopt;
  return it->second.kind;
}

void PathCache::NoteExisting(std::string_view asWritten, unsigned kind) {
  if (currentStep_ == 0) return;
  if (auto it = existing_.find(asWritten); it != existing_.end()) {
    it->second = ExistingEntry{currentStep_, kind};
    return;
  }
  existing_.emplace(std::string(asWritten), ExistingEntry{currentStep_, kind});
}

void PathCache::NoteLastLookupIn(const std::string& directory, const DirStamp& stamp) {
  hasLastLookup_ = true;
  lastLookupDirectory_.assign(directory);
  lastLookupStamp_ = stamp;
}

// Drops what is known of `hostPath` and of everything below it.
void PathCache::ForgetResolvedBelow(const std::string& hostPath) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto below = [&](const std::string& host) {
    return host.compare(0, path.size(), path) == 0 &&
           (host.size() == path.size() || host[path.size()] == '/' || path == "/");
  };
  for (auto it = resolved_.begin(); it != resolved_.end();) {
    if (below(it->second.host)) {
      ++generation_;
      --resolvedLengths_[LengthSlot(it->first.size())];
      it = resolved_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(existing_, [&](const auto& entry) { return below(entry.first); });
  // The listing of a directory the program has renamed or removed: a directory made later under
  // the same path is another one.
  for (auto it = listings_.begin(); it != listings_.end();) {
    auto next = std::next(it);
    if (below(it->first)) DropListing(it);
    it = next;
  }
}

bool PathCache::BeginChange(const std::string& directory) {
  const bool fromLastLookup =
      std::exchange(hasLastLookup_, false) && lastLookupDirectory_ == directory;
  CatchUp();
  Listing* listing = FindListing(directory);
  if (listing == nullptr) return false;
  // A watched listing learns of any change made before ours from the reports; one that a stat of
  // this step has shown is still the directory's. A relative one may name another directory since
  // (the current directory changes): it is always checked.
  if (listing->watch >= 0 && CheckedThisStep(listing->checkedIn) && directory.front() == '/') {
    return true;
  }
  std::optional<DirStamp> stamp =
      fromLastLookup ? std::optional<DirStamp>(lastLookupStamp_) : StampOf(directory);
  if (stamp && Current(*listing, *stamp)) {
    NoteChecked(listing->checkedIn);
    return true;
  }
  DropListing(listings_.find(directory));
  return false;
}

void PathCache::ChangeFailed(const std::string& directory) {
  auto it = listings_.find(directory);
  if (it != listings_.end()) {
    ++generation_;
    it->second.checkedIn = 0;
  }
}

void PathCache::ChangeMade(const std::string& directory, const std::string& name, bool added,
                           bool tracked, bool mayBeDirectory) {
  if (!added && !directory.empty() && directory.front() == '/') {
    if (mayBeDirectory) {
      ForgetResolvedBelow(directory == "/" ? "/" + name : directory + "/" + name);
    } else if (!existing_.empty()) {
      // Only directories are remembered as resolved or listed: of a file, its entry is all.
      std::string& path = removedPath_;
      path.assign(directory);
      if (directory != "/") path.push_back('/');
      path.append(name);
      if (auto it = existing_.find(std::string_view(path)); it != existing_.end()) {
        existing_.erase(it);
      }
    }
  }
  if (!tracked) return;
  Listing* found = FindListing(directory);
  if (found == nullptr) return;
  Listing& listing = *found;
  // A watched listing's report of this change comes too, and changes nothing then; the step's
  // later lookups need the name now. Any other takes the stamp our change gave the directory.
  std::optional<DirStamp> stamp;
  if (listing.watch < 0) {
    stamp = StampOf(directory);
    if (!stamp) {
      DropListing(listings_.find(directory));
      return;
    }
  }
  if (added) {
    listing.names.Add(name);
  } else {
    listing.names.Remove(name);
  }
  if (stamp) {
    if (!(listing.stamp == *stamp)) ++generation_;
    listing.stamp = *stamp;
    listing.ownStamp = *stamp;
  }
  NoteChecked(listing.checkedIn);
}

void PathCache::ForgetAll() {
  ++generation_;
  DropAllListings();
  resolved_.clear();
  resolvedLengths_.fill(0);
}

PathCache& ProgramPathCache() {
  static PathCache cache;
  return cache;
}

}  // namespace quorv
