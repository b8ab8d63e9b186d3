// The lookup that turns a program path (path_syntax.h) into the host path that names the same
// file: every component is looked up without regard to ASCII case; an exact match wins,
// otherwise the first case-insensitive match in byte order; no match keeps the spelling as
// written, and so does every name below it. "." and ".." are kept as they are; repeated
// separators count as one; a trailing separator is kept.
//
// An exact spelling costs one lstat. Another spelling is looked for in the directory's listing,
// which the PathCache keeps (see path_cache.h for what it remembers and when it trusts it); the
// resolver tells the cache what each lookup found. The answer is the one that a plain walk of
// the directories would give, as far as the cache's rules promise: within a step, a change that
// another program makes to a directory already checked is seen only after the step or a wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_cache.h"
#include "platform/path_syntax.h"

namespace quorv {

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
  // The descriptor that an ExactOpen opened the file by, when it did; the caller owns it.
  int fd = -1;
};

// An open of the path as written, tried where the lookup would otherwise lstat it to see whether
// every name is spelled as it exists: a service that opens a file anyway learns both from the one
// call. It returns the descriptor of a plain file (not a link) found at the path, or -errno:
// -ENOENT and -ENOTDIR say that the path as written names nothing, and the lookup goes on to the
// other spellings as after a failed lstat; any other answer, a descriptor included, leaves the
// lookup as it is without the open.
class ExactOpen {
 public:
  virtual int TryOpen(const std::string& hostPath) = 0;

 protected:
  ~ExactOpen() = default;
};

// True when `hostPath` names an entry, whatever its kind (a link is not followed).
bool HostEntryExists(const std::string& hostPath);

// Texts handed on from one host path to the next: a run makes and drops thousands of paths, and a
// text kept from an ended one needs no block of its own. TakeSpareText gives an empty text, with
// room when one was kept; KeepSpareText takes `text` (left empty) for a later one. Both are
// cheaper than the allocator's own keeping of freed blocks, which is what they stand in for.
namespace spare_texts {
inline constexpr size_t kKept = 16;
// Never destroyed: a file closed as the program ends still hands its path back.
inline std::string* const kept = new std::string[kKept];
inline size_t count = 0;
}  // namespace spare_texts

inline std::string TakeSpareText() {
  if (spare_texts::count == 0) return {};
  return std::move(spare_texts::kept[--spare_texts::count]);
}

inline void KeepSpareText(std::string& text) {
  text.clear();
  // Only a text with a block of its own is worth keeping.
  if (text.capacity() > std::string().capacity() && spare_texts::count < spare_texts::kKept) {
    spare_texts::kept[spare_texts::count++] = std::move(text);
    text.clear();
  }
}

class PathResolver {
 public:
  explicit PathResolver(PathCache& cache) : cache_(cache) {}
  PathResolver(const PathResolver&) = delete;
  PathResolver& operator=(const PathResolver&) = delete;

  // With `open`, a path whose every name is spelled as written is opened instead of looked at
  // (ExactOpen); the answer's fd holds the descriptor then.
  HostPath Resolve(std::string_view programPath, ExactOpen* open = nullptr);

 private:
  struct KnownDirectory;
  HostPath ResolveInKnownDirectory(const KnownDirectory& known, std::string_view name);
  void RememberKnown(std::string_view programPrefix, std::string_view asWritten,
                     const std::string& host);
  void WalkOn(std::string_view component, bool known, const std::string* asWrittenMissing,
              const std::optional<DirStamp>& directoryStamp, std::string* resolved, bool* lost,
              bool* absent);

  PathCache& cache_;
  // Scratch kept from call to call: a lookup makes as few allocations as it can.
  ProgramPathParts parts_;
  std::vector<size_t> ends_;
  std::string asWritten_;
  // The directory of the last name that a lookup found in a directory the step trusted without a
  // stat (an absolute path, not by a drive): while the cache's generation stands, the next path
  // that names it again, or a name in it, is looked up from here without taking it apart again.
  struct KnownDirectory {
    bool valid = false;
    uint64_t generation = 0;
    std::string programPrefix;  // the program path up to and including its last separator
    std::string asWritten;      // the directory as written, as the cache keys it
    std::string host;
    DirStamp stamp;
  };
  // A few, for the directories a step works in by turns (the area, TICS, the mail directory).
  std::array<KnownDirectory, 4> known_;
  size_t nextKnown_ = 0;
};

}  // namespace quorv
