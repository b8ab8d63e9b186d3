/*
 * Turns inotify events into calls of a Listener. One descriptor, opened by the first Watch, serves
 * all directories, and watched_ leads from an event's watch number back to the path given to
 * Watch. CatchUp drains the descriptor; events whose watch has left the map are skipped.
 */
#include "platform/directory_watcher.h"

#include <errno.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>

namespace quorv {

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

int DirectoryWatcher::Watch(const std::string& directory) {
  if (fd_ < 0 && !failed_) {
    // Non-blocking, so that CatchUp's read returns at once when nothing is queued. A failure here
    // is remembered, even across Reset, and not tried again.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    failed_ = fd_ < 0;
  }
  if (fd_ < 0 || !ReportsEveryChange(directory)) return -1;
  int watch = inotify_add_watch(fd_, directory.c_str(),
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  if (watch < 0) return -1;
  // The kernel answers a directory it already watches with the same number, so the insertion fails
  // and the first path stays.
  if (!watched_.emplace(watch, directory).second) return -1;
  return watch;
}

void DirectoryWatcher::Unwatch(int watch) {
  if (watch < 0 || watched_.erase(watch) == 0) return;
  inotify_rm_watch(fd_, watch);
}

void DirectoryWatcher::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  watched_.clear();
}

bool DirectoryWatcher::CatchUp(Listener& listener) {
  if (fd_ < 0) return true;
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;  // EAGAIN: nothing more reported
    // A read that left room for the longest report took every report there was.
    const bool all = static_cast<size_t>(got) + sizeof(struct inotify_event) + NAME_MAX + 1 <=
                     sizeof buffer;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      // Advanced before any continue below, or a skipped event would be read forever.
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      // Tested before the lookup, because an overflow event carries watch -1 and would be skipped
      // as unknown.
      if (event->mask & IN_Q_OVERFLOW) return false;
      auto owner = watched_.find(event->wd);
      if (owner == watched_.end()) continue;
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        // May come twice for one directory, as a deletion is followed by IN_IGNORED and the entry
        // stays until Unwatch.
        listener.Gone(event->wd, owner->second);
        continue;
      }
      std::string_view name(event->len > 0 ? event->name : "");  // NUL-padded
      if (name.empty()) continue;
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) listener.Added(event->wd, owner->second, name);
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        listener.Removed(event->wd, owner->second, name);
      }
    }
    // With a 16-byte header and names up to 255, a read of at most 16384 - 272 = 16112 bytes ends
    // here; a fuller one reads again.
    if (all) return true;
  }
}

}  // namespace quorv
