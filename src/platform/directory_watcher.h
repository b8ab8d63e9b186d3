// The kernel's reports of changes to directories (inotify). A listing of a watched directory
// learns every change, this program's and any other's, from them, in the order they were made:
// it needs no stat of the directory before or after a change of its own, and no second reading
// when the directory changed within a tick of the file system's clock. Only directories on a
// local file system are watched: a network file system reports only the changes made through
// this machine, and a mailer on another one may write to it. Where watches cannot be had (the
// user's limit is spent) Watch says so, and the caller falls back to the directory's time.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace quorv {

class DirectoryWatcher {
 public:
  // Receives the reports that CatchUp reads. `directory` is the one given to Watch; the
  // reference is valid until the listener unwatches `watch`.
  class Listener {
   public:
    virtual void Added(int watch, const std::string& directory, std::string_view name) = 0;
    virtual void Removed(int watch, const std::string& directory, std::string_view name) = 0;
    // The directory itself was removed, moved or unmounted: the watch reports nothing more.
    virtual void Gone(int watch, const std::string& directory) = 0;

   protected:
    ~Listener() = default;
  };

  DirectoryWatcher() = default;
  ~DirectoryWatcher() { Reset(); }
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  // Starts watching `directory`; the watch, or -1 when it cannot be watched (not local, no
  // watch to be had, or the same directory already watched under another path: one directory
  // has one watch). Make the watch before reading the directory, so that no change made
  // meanwhile goes unreported.
  int Watch(const std::string& directory);
  void Unwatch(int watch);  // -1 and unknown watches are ignored

  // True once a watch has been made and the watches have not been reset since.
  bool Active() const { return fd_ >= 0; }

  // Hands every report since the last call to `listener`, in order. False when the kernel lost
  // reports (its queue overflowed): then nothing that was watched can be trusted, and the caller
  // is to Reset.
  [[nodiscard]] bool CatchUp(Listener& listener);

  // Ends every watch.
  void Reset();

 private:
  int fd_ = -1;
  bool failed_ = false;                           // inotify cannot be had at all
  std::unordered_map<int, std::string> watched_;  // watch -> its directory
};

// True when the kernel hears of every change of `directory`: its file system is local.
bool ReportsEveryChange(const std::string& directory);

}  // namespace quorv
