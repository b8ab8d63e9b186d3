// What the lookups of host paths remember, and when they may trust it. Three things are kept:
//   - listings: the names of a directory (a NameTable), read once, so that a directory of
//     thousands of files is not read again for every new name. On a local file system the kernel
//     reports every change of the directory (DirectoryWatcher) and the listing follows the
//     reports. Elsewhere (a network file system, or no watch to be had) it is checked against the
//     directory's identity and modification time at every use, and a listing read within two
//     seconds of the directory's last change is read again before it answers "no such name",
//     since a change in the same tick of the file system's clock would not show in the time;
//   - resolved directories: for an absolute program path of a directory as written, the host path
//     found and the directory's identity, used only once a stat shows that directory still there
//     (its device and inode: a directory that another program removes and makes again can get
//     the old inode, and keeps the spelling found for the old one);
//   - entries found spelled as they exist in the step under way, with their kind.
// Steps: within a step of work (BeginStep), a directory that one stat has shown unchanged, or that
// our own change has just left as we know it, is trusted by the later lookups of the step without
// a stat of their own; a change still checks its directory first. Outside any step every lookup
// checks. The cache knows a directory by its path: within a step, one reached by two paths
// (through a link, "." or "..") is two, and our change made through one path shows through the
// other only once the step ends or a wait has ended.
// Trust ends at a wait: while the program waits (a delay, a child program) another program may
// change anything, so whoever has waited calls WaitEnded, and nothing checked before is trusted.
// The cache does no lookup of its own; a PathResolver asks it and tells it what it found.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/directory_watcher.h"
#include "platform/name_table.h"

struct stat;

namespace quorv {

// What tells one state of a directory from another.
struct DirStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const DirStamp&) const = default;
};

DirStamp StampFrom(const struct stat& info);
// The stamp of `directory` from a stat; nothing when it is not a directory.
std::optional<DirStamp> StampOf(const std::string& directory);

class PathCache : private DirectoryWatcher::Listener {
 public:
  PathCache() = default;
  PathCache(const PathCache&) = delete;
  PathCache& operator=(const PathCache&) = delete;

  // Steps of work (see above). WaitEnded begins a new step when one is under way.
  void BeginStep();
  void EndSteps();
  void WaitEnded();
  bool InStep() const { return currentStep_ != 0; }

  // Counts every change that can take back what a lookup of this step was told of a directory: a
  // new step, a listing or resolved directory dropped, read again, given another stamp or host
  // path, or no longer checked. A directory checked, or one remembered, changes nothing that was
  // told before. While it stands still, what a lookup was told of a directory holds.
  uint64_t generation() const { return generation_; }

  // What a listing still current at `stamp` says of `name`: known is false when there is no such
  // listing, or when it finds nothing but may be missing a change made in the same clock tick.
  struct ListedName {
    bool known = false;
    // The exact one when it exists, else the first other; valid until the listing changes.
    std::optional<std::string_view> spelling;
  };
  ListedName LookUpListed(const std::string& directory, const DirStamp& stamp,
                          std::string_view name);

  // The first name of `directory` in byte order that equals `name` without regard to ASCII case,
  // from its listing, which is read (again) when it is not current. `known` is the directory's
  // stamp when the caller has just taken it.
  std::optional<std::string> FindOtherSpelling(const std::string& directory, std::string_view name,
                                               std::optional<DirStamp> known);

  // The stamp of `directory` that its listing holds, when a stat of this step has shown it or our
  // own change of this step has made it: a lookup needs no stat of its own then.
  std::optional<DirStamp> TrustedStamp(const std::string& directory) const;
  // Notes that a stat of this step has just shown `directory` at `stamp`.
  void SeenAt(const std::string& directory, const DirStamp& stamp);

  // The device and inode of the absolute `hostDirectory` when a stat of the step under way has
  // shown them to its listing; false otherwise.
  bool KnownDirectoryIdentity(const std::string& hostDirectory, uint64_t* device,
                              uint64_t* inode) const;

  // Resolved directories, keyed by the absolute program path as written (its names joined with
  // "/" to the base, no trailing separator).
  void RememberDirectory(std::string_view asWritten, const std::string& host,
                         const DirStamp& stamp);
  // The host path of `asWritten` when a stat of this step has shown it there.
  const std::string* ResolvedThisStep(std::string_view asWritten) const;
  // The host path of `asWritten` when it is still the directory once found there: trusted in
  // this step (`fresh` false), or shown so by a stat now (`fresh`), which the entry and the
  // listing note. An entry found gone is dropped. The pointer is valid until the cache changes.
  struct StillThere {
    const std::string* host = nullptr;
    DirStamp stamp;
    bool fresh = false;
  };
  std::optional<StillThere> ResolvedStillThere(std::string_view asWritten);

  // Entries spelled as they exist, as an lstat of the step under way found them, with the S_IFMT
  // bits of their kind. Nothing is kept outside a step.
  std::optional<unsigned> ExistingThisStep(std::string_view asWritten) const;
  void NoteExisting(std::string_view asWritten, unsigned kind);

  // The directory of the last name looked up, with the stamp the lookup found it at. A file
  // service changes that directory right after looking the name up; BeginChange takes the stamp
  // from here instead of taking it again, once.
  void NoteLastLookupIn(const std::string& directory, const DirStamp& stamp);
  void ClearLastLookup() { hasLastLookup_ = false; }

  // Our own change of `directory` (see DirectoryChange in host_path.h). BeginChange comes before
  // the change and says whether the listing is still current and so can follow it; ChangeMade
  // after it succeeded; ChangeFailed when it did not, so that a stat checks the directory next.
  bool BeginChange(const std::string& directory);
  // `mayBeDirectory` false: the entry removed was known to be no directory.
  void ChangeMade(const std::string& directory, const std::string& name, bool added, bool tracked,
                  bool mayBeDirectory = true);
  void ChangeFailed(const std::string& directory);

  // Drops every listing and every resolved directory.
  void ForgetAll();

  // A reading of a directory that a search makes anyway fills the listing of it, where none is
  // kept yet, so that the lookups in it need no reading of their own. BeginFill comes before the
  // reading (its watch is made first, so that nothing changed meanwhile goes unseen) and says
  // whether the reading is to fill; FillName takes every name read, EndFill the stamp taken
  // before the reading, once it has read to the end. Until then the lookups are told nothing of
  // it; a fill that is not ended is dropped by AbandonFill or by the next BeginFill.
  bool BeginFill(const std::string& directory);
  void FillName(std::string_view name);
  void EndFill(const DirStamp& stamp);
  void AbandonFill();

 private:
  struct Listing {
    // The watch that keeps the listing current; -1 for one checked against the directory's time
    // instead. Only the device and inode of `stamp` count for a watched listing.
    int watch = -1;
    DirStamp stamp;
    // The stamp that the last change of our own gave the directory: a listing read at that stamp
    // is not racy, whatever its age, since the change that made it was ours.
    DirStamp ownStamp;
    bool racy = false;
    // The step in which the directory was last seen at `stamp`, or last changed by us to it.
    uint64_t checkedIn = 0;
    NameTable names;
  };
  struct ResolvedDirectory {
    std::string host;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t checkedIn = 0;  // the step in which a stat last showed it there
  };
  struct ExistingEntry {
    uint64_t step = 0;
    unsigned kind = 0;
  };
  // Maps keyed by text, looked up with a view of it, so that a lookup makes no string.
  // Paths are hashed eight bytes at a time: every lookup hashes a few of them.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
      uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
      const char* p = text.data();
      size_t n = text.size();
      for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
      }
      uint64_t tail = 0;
      for (size_t i = 0; i < n; ++i)
        tail |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
      hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
      return static_cast<size_t>(hash ^ (hash >> 29));
    }
  };
  template <typename Value>
  using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

  bool CheckedThisStep(uint64_t checkedIn) const {
    return checkedIn != 0 && checkedIn == currentStep_;
  }
  // Notes a check of this step in `checkedIn`.
  void NoteChecked(uint64_t& checkedIn) { checkedIn = currentStep_; }
  static bool Current(const Listing& listing, const DirStamp& seen);
  // The listing of `directory`, or null; the last one found is looked at first, since a step's
  // lookups and changes keep to one directory for a while.
  const Listing* FindListing(std::string_view directory) const;
  Listing* FindListing(std::string_view directory) {
    return const_cast<Listing*>(std::as_const(*this).FindListing(directory));
  }
  bool ReadListing(const std::string& directory, const DirStamp& stamp, Listing* listing);
  void DropListing(TextMap<Listing>::iterator it);
  void DropAllListings();
  void ForgetResolvedBelow(const std::string& hostPath);
  // Applies the watcher's reports; within a step it is done once, as the step trusts a stamp.
  void CatchUp();
  void Added(int watch, const std::string& directory, std::string_view name) override;
  void Removed(int watch, const std::string& directory, std::string_view name) override;
  void Gone(int watch, const std::string& directory) override;

  uint64_t currentStep_ = 0;  // 0 while no step is under way
  uint64_t generation_ = 0;
  uint64_t nextStep_ = 1;
  uint64_t caughtUpIn_ = 0;  // the step of the last CatchUp
  DirectoryWatcher watcher_;
  TextMap<Listing> listings_;
  mutable const TextMap<Listing>::value_type* lastListing_ = nullptr;  // one of listings_, or null
  TextMap<ResolvedDirectory> resolved_;
  // How many keys of resolved_ have each length (the longest ones counted together), so that a
  // path of a length no key has is known not to be there without a search.
  static size_t LengthSlot(size_t length) { return std::min<size_t>(length, 255); }
  std::array<uint32_t, 256> resolvedLengths_{};
  TextMap<ExistingEntry> existing_;
  // The listing a search's reading is filling, with what the watch has reported meanwhile.
  struct Fill {
    bool active = false;
    bool lost = false;  // the watch was lost, or the directory went: nothing is kept
    bool changed = false;  // a report of a change in it was read while the reading went on
    std::string directory;
    int watch = -1;
    NameTable names;
  };
  Fill fill_;
  std::string removedPath_;  // the path of a file removed, kept from removal to removal
  // The last lookup's directory, kept in one string from lookup to lookup.
  bool hasLastLookup_ = false;
  std::string lastLookupDirectory_;
  DirStamp lastLookupStamp_;
};

// The cache of the program's own lookups (ToHostPath and the file services).
PathCache& ProgramPathCache();

}  // namespace quorv
