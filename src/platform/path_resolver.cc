#include "platform/path_resolver.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace quorv {
namespace {

// The directory that an empty resolved path stands for.
const std::string& DirectoryOf(const std::string& resolved) {
  static const std::string kCurrent = ".";
  return resolved.empty() ? kCurrent : resolved;
}

}  // namespace

bool HostEntryExists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

// One step of the walk that the remembered listing could not answer with a spelling: `known` when
// it did answer, that there is no such name. `asWrittenMissing` is the whole path as written when
// an lstat of it has just failed. `lost` is set (and stays so) once a name matched nothing. The
// name is joined to `resolved` as written first, and that is the candidate looked at.
void PathResolver::WalkOn(std::string_view component, bool known,
                          const std::string* asWrittenMissing,
                          const std::optional<DirStamp>& directoryStamp, std::string* resolved,
                          bool* lost, bool* absent) {
  const size_t before = resolved->size();
  AppendHostName(resolved, component);
  if (known) {
    *lost = true;
    *absent = true;
    return;
  }
  if (*lost || component == "." || component == ".." ||
      (!(asWrittenMissing != nullptr && *resolved == *asWrittenMissing) &&
       HostEntryExists(*resolved))) {
    return;
  }
  resolved->resize(before);
  std::optional<std::string> other =
      cache_.FindOtherSpelling(DirectoryOf(*resolved), component, directoryStamp);
  if (other) {
    AppendHostName(resolved, *other);
  } else {
    AppendHostName(resolved, component);
    *lost = true;
  }
}

// A name in the known directory: what Resolve does once the directory is found trusted in the
// step, with the same lookups of the cache.
HostPath PathResolver::ResolveInKnownDirectory(const KnownDirectory& known, std::string_view name) {
  std::string& asWritten = asWritten_;
  asWritten.assign(known.asWritten);
  asWritten.push_back('/');
  asWritten.append(name);
  if (const std::string* host = cache_.ResolvedThisStep(asWritten)) return {*host, 0, false, 0};
  bool absent = false;
  bool lost = false;
  std::string resolved = TakeSpareText();
  resolved.reserve(std::max(known.host.size(), known.asWritten.size()) + name.size() + 2);
  resolved.assign(known.host);
  const DirStamp stamp = known.stamp;
  PathCache::ListedName listed;
  if (name != "." && name != "..") listed = cache_.LookUpListed(resolved, stamp, name);
  if (listed.known && listed.spelling) {
    AppendHostName(&resolved, *listed.spelling);
  } else {
    WalkOn(name, listed.known, nullptr, stamp, &resolved, &lost, &absent);
  }
  return {std::move(resolved), 0, absent, 0};
}

// Notes the directory `asWritten`, found at `host` and checked in this step, for the lookups of
// `programPrefix` and the names after it, when the step trusts its listing: a lookup that found
// it then goes on from the listing's stamp without a stat, and so does the shortcut.
void PathResolver::RememberKnown(std::string_view programPrefix, std::string_view asWritten,
                                 const std::string& host) {
  const std::optional<DirStamp> stamp = cache_.TrustedStamp(host);
  if (!stamp) return;
  KnownDirectory* known = nullptr;
  for (KnownDirectory& entry : known_) {
    if (entry.programPrefix == programPrefix) known = &entry;
  }
  if (known == nullptr) {
    known = &known_[nextKnown_];
    nextKnown_ = (nextKnown_ + 1) % known_.size();
  }
  known->valid = true;
  known->generation = cache_.generation();
  known->programPrefix.assign(programPrefix);
  known->asWritten.assign(asWritten);
  known->host.assign(host);
  known->stamp = *stamp;
}

HostPath PathResolver::Resolve(std::string_view programPath, ExactOpen* open) {
  for (const KnownDirectory& known : known_) {
    if (!known.valid || known.generation != cache_.generation() ||
        !programPath.starts_with(known.programPrefix)) {
      continue;
    }
    const std::string_view name = programPath.substr(known.programPrefix.size());
    if (name.empty()) {
      // The directory itself, as checked in this step.
      cache_.ClearLastLookup();
      HostPath host{TakeSpareText(), 0, false, 0};
      host.path.reserve(known.host.size() + 1);
      host.path.assign(known.host);
      if (!host.path.empty() && host.path.back() != '/') host.path.push_back('/');
      return host;
    }
    if (std::none_of(name.begin(), name.end(), IsPathSeparator)) {
      cache_.ClearLastLookup();
      return ResolveInKnownDirectory(known, name);
    }
  }
  if (int error = SplitProgramPath(programPath, &parts_); error != 0) return {"", error};
  const std::string& base = parts_.base;  // "" for a relative path
  const std::vector<std::string_view>& components = parts_.components;

  bool absent = false;  // a listing current for this lookup holds no entry of a name on the way
  unsigned kind = 0;    // what an lstat of this step found at the path as written
  // The answer, in a string of its own made at its size: the separator at its end is kept.
  auto finish = [&](std::string_view path) {
    const bool separator = parts_.trailingSeparator && !path.empty() && path.back() != '/';
    HostPath host{TakeSpareText(), 0, absent, kind};
    host.path.reserve(path.size() + (separator ? 1 : 0));
    host.path.append(path);
    if (separator) host.path.push_back('/');
    return host;
  };
  // The same for `resolved`, built with room for the separator.
  auto finishResolved = [&](std::string&& path) {
    if (parts_.trailingSeparator && !path.empty() && path.back() != '/') path.push_back('/');
    return HostPath{std::move(path), 0, absent, kind};
  };
  cache_.ClearLastLookup();
  // The names joined to the base as written; prefix(k) is the part of it up to the k-th name.
  std::string& asWritten = asWritten_;
  asWritten.assign(base);
  ends_.assign(components.size() + 1, 0);
  ends_[0] = base.size();
  for (size_t k = 0; k < components.size(); ++k) {
    AppendHostName(&asWritten, components[k]);
    ends_[k + 1] = asWritten.size();
  }
  auto prefix = [&](size_t k) { return std::string_view(asWritten).substr(0, ends_[k]); };
  if (components.empty()) return finish(asWritten);
  const bool remember = !base.empty();

  // Where the walk starts: the deepest directory already looked up that is still there.
  size_t resolvedCount = 0;
  std::string resolved = base;
  // Room for the answer and its separator, made once: names found in other spellings have the
  // lengths of the names as written.
  auto startAt = [&](std::string_view from) {
    resolved.reserve(std::max(from.size(), asWritten.size()) + 2);
    resolved.assign(from);
  };
  std::optional<DirStamp> resolvedStamp;
  bool asWrittenMissing = false;  // an lstat of the whole path as written failed
  bool resolvedFresh = true;      // resolvedStamp comes from a stat of this lookup
  if (remember) {
    // A directory itself, already checked in this step.
    if (const std::string* host = cache_.ResolvedThisStep(asWritten)) return finish(*host);
    // Or looked up in an earlier step: one stat of it shows that it is still the one remembered,
    // and the directories above it need no look of their own.
    if (std::optional<PathCache::StillThere> known = cache_.ResolvedStillThere(asWritten)) {
      return finish(*known->host);
    }
    for (size_t k = components.size() - 1; k >= 1 && resolvedCount == 0; --k) {
      if (std::optional<PathCache::StillThere> known = cache_.ResolvedStillThere(prefix(k))) {
        startAt(*known->host);
        resolvedCount = k;
        resolvedStamp = known->stamp;
        resolvedFresh = known->fresh;
      }
    }
  }

  if (resolvedCount != 0 && resolvedCount + 1 == components.size() && !parts_.trailingSeparator &&
      IsPathSeparator(programPath.front())) {
    // The directory of the name, checked in this step: the next name looked up in it starts
    // from here.
    RememberKnown(programPath.substr(0, programPath.size() - components.back().size()),
                  prefix(resolvedCount), resolved);
  }

  if (resolvedCount == 0) {
    // The usual case: every name is spelled as it exists, or only the last one is new.
    if (remember) {
      if (std::optional<unsigned> existing = cache_.ExistingThisStep(asWritten)) {
        kind = *existing;
        return finish(asWritten);
      }
    }
    if (open != nullptr) {
      const int fd = open->TryOpen(asWritten);
      if (fd >= 0) {
        // A plain file, opened by the path as written: what an lstat would have shown.
        kind = S_IFREG;
        if (remember && cache_.InStep()) cache_.NoteExisting(asWritten, kind);
        HostPath host = finish(asWritten);
        host.fd = fd;
        return host;
      }
      if (fd == -ENOENT || fd == -ENOTDIR) asWrittenMissing = true;
    }
    struct stat info;
    if (!asWrittenMissing && lstat(asWritten.c_str(), &info) == 0) {
      if (remember && cache_.InStep()) {
        kind = info.st_mode & S_IFMT;
        cache_.NoteExisting(asWritten, kind);
        if (S_ISDIR(info.st_mode)) {
          // A directory itself, such as the one an unnamed file is made in: the lookups of the
          // names in it need no stat of their own in this step.
          const DirStamp stamp = StampFrom(info);
          cache_.RememberDirectory(asWritten, asWritten, stamp);
          cache_.SeenAt(asWritten, stamp);
          if (parts_.trailingSeparator && IsPathSeparator(programPath.front())) {
            RememberKnown(programPath, asWritten, asWritten);
          }
        }
      }
      return finish(asWritten);
    }
    asWrittenMissing = true;
    if (components.size() >= 2) {
      const std::string parent(prefix(components.size() - 1));
      std::optional<DirStamp> stamp = remember ? StampOf(parent) : std::nullopt;
      if (stamp) {
        cache_.RememberDirectory(parent, parent, *stamp);
        resolvedStamp = stamp;
      }
      if (stamp || HostEntryExists(parent)) {
        startAt(parent);
        resolvedCount = components.size() - 1;
      }
    }
  }

  bool lost = false;  // below a name that matched nothing, nothing can match
  resolved.reserve(asWritten.size() + 2);
  for (size_t k = resolvedCount; k < components.size(); ++k) {
    std::string_view component = components[k];
    const std::string& directory = DirectoryOf(resolved);
    std::optional<DirStamp> directoryStamp = std::exchange(resolvedStamp, std::nullopt);
    // A listing kept in step with the directory answers without a lookup in it, which costs a
    // search of the directory's entries for every new name in a directory of thousands.
    PathCache::ListedName listed;
    if (!lost && directoryStamp && component != "." && component != "..") {
      listed = cache_.LookUpListed(directory, *directoryStamp, component);
    }
    if (directoryStamp && resolvedFresh && k + 1 == components.size()) {
      cache_.NoteLastLookupIn(directory, *directoryStamp);
    }
    resolvedFresh = true;
    if (listed.known && listed.spelling) {
      AppendHostName(&resolved, *listed.spelling);
    } else {
      WalkOn(component, listed.known, asWrittenMissing ? &asWritten : nullptr, directoryStamp,
             &resolved, &lost, &absent);
    }
    if (remember && !lost && k + 1 < components.size()) {
      resolvedStamp = StampOf(resolved);
      if (resolvedStamp) cache_.RememberDirectory(prefix(k + 1), resolved, *resolvedStamp);
    }
  }
  return finishResolved(std::move(resolved));
}

}  // namespace quorv
