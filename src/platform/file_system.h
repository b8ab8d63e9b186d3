// DOS file services over POSIX: the one seam between the program and the host's file system.
// Every path argument is a program path (see host_path.h); every result is 0 or a DOS error code
// (see dos_error.h), which a caller must look at: one that means to let a failure pass says why.
// Each service checks for an operator break first.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_error.h"

namespace quorv::fs {

// One entry of a directory search.
struct DirEntry {
  std::string name;      // upper-cased, as DOS directory searches return it
  std::string realName;  // the spelling on the host
  int64_t size = 0;      // -1: not looked at (FindFileNames)
  bool directory = false;
  // Seconds since its last change, by the host's clock when the directory was searched (0 for a
  // time ahead of it): a file that another program leaves waiting tells how long so, without a
  // look of its own. -1: not looked at (FindFileNames).
  int64_t age = 0;
};

// True when the program runs as root. Then every file and directory that a service makes, and
// every entry it renames into a directory, takes the owner and group of the directory that holds
// it when it would be root's: a flow file, a message or a log that root kept would shut the
// mailer, the BBS and the next run of their own user out of it. An entry of another owner is
// left as it is.
bool RunsAsRoot();
// `notice` is called once, the first time an entry is handed to its directory's owner; at once
// when that has happened already (the log itself, made before there is a log to tell it).
void SetHandOverNotice(std::function<void()> notice);

// Find first / find next: the entries of the directory named by `pattern` whose names match its
// last component, a DOS pattern ("*", "?", name and extension matched separately, without regard
// to case). Normal files are the regular files whose names do not begin with "."; directories are
// returned only when `wantDirectories` is set ("." and ".." never). Names with a "\" are never
// returned: no program path can name such an entry. Entries come in byte order of their real
// names. A missing directory gives no entries.
std::vector<DirEntry> FindFiles(std::string_view pattern, bool wantDirectories = false);
// The normal files of FindFiles without a look at each (stat) where the directory says that an
// entry is a plain file: their size and age are -1, not known. For a list of names that is worked
// through one by one, each opened and looked at then.
std::vector<DirEntry> FindFileNames(std::string_view pattern);

// The real names of the normal files that FindFiles would give for `pattern`, each given to `each`
// as it is read, in the directory's own order: nothing is kept, so that a directory of a hundred
// thousand entries costs no memory, and an entry is looked at (stat) only when the directory does
// not say that it is a plain file. A missing directory gives none.
void ForEachName(std::string_view pattern, const std::function<void(std::string_view)>& each);
// ForEachName with the age (as FindFiles gives it) of each name that `wantAge` asks for, from a
// look at that entry alone; -1 for the others.
void ForEachNameAndAge(std::string_view pattern,
                       const std::function<bool(std::string_view)>& wantAge,
                       const std::function<void(std::string_view, int64_t)>& each);

// True when `name` matches the DOS pattern `pattern`: name and extension (split at the last ".")
// are matched separately, "*" matches the rest of its part, "?" one character or nothing at the end
// of its part, other characters without regard to ASCII case. A pattern without a "." matches only
// names without an extension; "*.*" matches every name. Parts may be of any length.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// The get-attributes service: true for an existing file or directory.
// `size` is the size of the entry found (the one that the lookup without regard to case resolves).
bool GetAttributes(std::string_view path, bool* isDirectory = nullptr, int64_t* size = nullptr);

// The local date and time of the last change of the file `path` names (File::Stamp without opening
// it), the same change's time in seconds since the epoch and the size of the entry, all from one
// look at it; 0 or a DOS code.
[[nodiscard]] int GetStampAndSize(std::string_view path, LocalTime* stamp,
                                  int64_t* secondsSinceEpoch, int64_t* size);

// What the last component of `path` is, without following it when it is a symbolic link. DOS knows
// only files and directories; the host's other kinds are told apart so that the program can leave
// them where they are.
enum class EntryKind { kNone, kFile, kDirectory, kSymbolicLink, kOther };
EntryKind GetEntryKind(std::string_view path);

// How many seconds ago the entry at `path` was last changed (0 for a time in the future), by the
// host's clock: a flag file that another program keeps fresh while it works tells its age so.
// 0 or a DOS code.
[[nodiscard]] int ModificationAge(std::string_view path, int64_t* seconds);

// True when both paths name one entry of one directory: the same name, as the lookup without
// regard to case finds it, in the same directory, however each path reaches it.
bool SameEntry(std::string_view a, std::string_view b);

// True when both paths lead to one directory (or file), however each is written: ".", ".." and
// symbolic links are resolved before they are compared. Two paths of which neither exists yet
// are compared as SameEntry does; one that exists is never the same as one that does not.
bool SamePlace(std::string_view a, std::string_view b);

// True when the directories of both paths lie on one file system, so that a rename from one to
// the other needs no copy.
bool SameDevice(std::string_view a, std::string_view b);

// The rename service. Like DOS it never replaces: an existing destination gives 5; and it renames
// a directory only within its own directory (moving it elsewhere gives 5). EXDEV gives 17.
[[nodiscard]] int RenamePath(std::string_view from, std::string_view to);
// Renames over an existing destination in one step, for a file rewritten beside the old one, so
// that a crash or a full disk leaves either the old file or the new one.
[[nodiscard]] int ReplacePath(std::string_view from, std::string_view to);
[[nodiscard]] int RemoveFile(std::string_view path);
// Gives the file `existing` one more name, `path` (a hard link): the same file under both, whole
// the moment the new name is seen. The name is taken exclusively: a taken name (in any case)
// gives 80; a `path` on another file system than `existing` gives 17.
[[nodiscard]] int LinkFile(std::string_view existing, std::string_view path);
// LinkFile for a file that the run has made itself and knows by its absolute host path (what
// File::hostPath gives once the file has its name): it is not looked up again.
[[nodiscard]] int LinkHostFile(const std::string& hostExisting, std::string_view path);
[[nodiscard]] int MakeDirectory(std::string_view path);  // over an existing name: 5
// Removes every entry of `directory` whose name equals `name` without regard to ASCII case, of
// whatever kind: a file, a symbolic link (never what it points to), or a directory with all it
// holds. 0, or the DOS code of the first removal that failed.
[[nodiscard]] int RemoveEntriesNamed(std::string_view directory, std::string_view name);
[[nodiscard]] int ChangeDirectory(std::string_view path);

// An open file. Move-only; closes itself when destroyed.
class File {
 public:
  enum class Mode {
    kRead,       // existing file, reading
    kCreate,     // create or truncate, writing
    kCreateNew,  // create exclusively (O_EXCL): an existing name gives 80
    kAppend,     // existing file, writing at its end
    kUpdate,     // existing file, reading and writing, kept as it is
    // Existing regular file, reading, reached without following a symbolic link in its last
    // component: for a file that something from outside (an archive) may have put there. A link
    // of that name gives 3 (as too many links would), a directory, a device or a pipe 5.
    kReadPlainFile,
    // Writing at its end, created when missing: every write lands whole at the end of the file
    // (O_APPEND), even while another program appends to it too. A symbolic link of that name is
    // not followed: it gives 3, as kReadPlainFile does.
    kAppendOrCreate,
    // Existing file, read with ReadAt and written at its end (O_APPEND), kept as it is: for a
    // list whose tail is looked at before an entry is appended.
    kReadAppend,
    // Existing regular file, reading, reached as kRead reaches it (a link is followed); anything
    // else of that name (a directory, a device, a pipe) gives 5, and a pipe does not hold the
    // open up (O_NONBLOCK, which reads of a plain file do not heed).
    kReadIfPlainFile,
  };

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens `path`; 0 or a DOS code. `file` is left closed on failure.
  [[nodiscard]] static int Open(std::string_view path, Mode mode, File* file);

  // A new file for writing in `directory` (the current directory when empty) that has no name
  // yet, so that no mailer or tosser watching the directory can take it half-written: it is made
  // without a name (O_TMPFILE) or, where the file system cannot do that, under a hidden name of
  // its own (beginning with "."), which directory searches pass over. Publish names it; Close or
  // destruction before that discards it. A kill leaves nothing, or at most a hidden file.
  [[nodiscard]] static int CreateUnnamed(std::string_view directory, File* file);
  // Gives the unnamed file the name `path`, which must lie in the directory it was made in. The
  // name is taken exclusively: a taken name (in any case) gives 80 and leaves the file unnamed and
  // open, so that the next name can be tried. Writing may go on after it.
  [[nodiscard]] int Publish(std::string_view path);

  bool isOpen() const { return fd_ >= 0; }
  const std::string& hostPath() const { return hostPath_; }

  // Reads up to `n` bytes; `*got` is 0 at the end of the file. A plain file opened for reading
  // and read in order from its start is known to be at its end, without asking the host again,
  // once a read has come short of what was asked exactly at the size the open found.
  [[nodiscard]] int Read(void* buffer, size_t n, size_t* got);
  // Reads up to `n` bytes from `position` on, without moving the position of Read and Write;
  // `*got` is 0 at the end of the file. A look at the start of a plain file opened for reading and
  // not yet read (an archive's signature) reads its first block, which the first Read then gives:
  // a file that is read whole afterwards (for its CRC) costs no call for the look.
  [[nodiscard]] int ReadAt(int64_t position, void* buffer, size_t n, size_t* got);
  // True when the plain file opened for reading has been read in order from its start to exactly
  // the size its open found: then `*size` is that size, and `*secondsSinceEpoch` the time of its
  // last change as the open found it, which describe the bytes read (a move keeps both).
  bool ReadWholeAsOpened(int64_t* size, int64_t* secondsSinceEpoch) const;
  [[nodiscard]] int Write(const void* buffer, size_t n);  // all or an error
  // Write to a file opened to be written at its end (kAppendOrCreate, kAppend) that no one else
  // writes meanwhile: all, or, should it fail part-way, nothing: the part written is cut off
  // again, so that no reader meets half a line. Costs no look at the file's size unless it fails.
  [[nodiscard]] int AppendWhole(const void* buffer, size_t n);
  // Write without the break check, for a flush from a destructor, where no stop may be raised.
  [[nodiscard]] int WriteQuietly(const void* buffer, size_t n);
  [[nodiscard]] int Seek(int64_t position);
  [[nodiscard]] int Truncate(int64_t size);
  // From now on every write goes to the end of the file, as in Mode::kAppend, so that a write
  // after Truncate(0) starts the file again with no Seek. False when the host refuses.
  bool AppendFromNowOn();
  // Puts what was written on the disk (fsync), before a copy's source is deleted.
  [[nodiscard]] int Sync();
  int64_t Size() const;  // -1 on failure
  // The date and time stamp of the open file, as local time.
  [[nodiscard]] int Stamp(LocalTime* stamp) const;
  [[nodiscard]] int Close();

 private:
  void Discard();
  void ForgetReadEnd();
  void ForgetAhead();
  int ReadOn(void* buffer, size_t n, size_t* got);  // the host's read at its position

  int fd_ = -1;
  // The size that the open's own fstat found, until the file is first read, written or moved in:
  // the size asked for right after opening costs no second fstat. -1 when not known.
  int64_t openedSize_ = -1;
  // The plain file read in order since it was opened for reading: the size the open found (-1
  // when unknown, or once the file was moved in or written), how much has been read so far, and
  // whether a short read ended exactly there, so that the next read needs no call to find the end.
  int64_t readSize_ = -1;
  int64_t readSoFar_ = 0;
  bool readToEnd_ = false;
  int64_t openedTime_ = 0;  // with readSize_: the time of the last change that the open found
  // The first block of the file, read for a look at its start, and how much of it Read has given.
  std::unique_ptr<char[]> ahead_;
  size_t aheadSize_ = 0;
  size_t aheadGiven_ = 0;
  // The first bytes that the first read in order found (a file read for its CRC before its start
  // is looked at), for a later look at the start.
  std::array<char, 8> head_{};
  size_t headSize_ = 0;
  std::string hostPath_;  // for an unnamed file: its directory
  bool unnamed_ = false;
  std::string hiddenPath_;  // the hidden name of an unnamed file, when it has one
};

// Takes the exclusive lock (flock) of the lock file `path`, created when missing and never removed
// (removing a lock file lets two runs lock two different files), and holds it until the process
// ends; children do not inherit it. While another process holds it, tries again every tenth of a
// second for up to `waitSeconds` (breaks are noticed meanwhile), calling `waiting` once when it
// starts to wait. 0, 33 when the wait ran out, or the DOS code of opening the file.
[[nodiscard]] int LockForRun(std::string_view path, int waitSeconds,
                             const std::function<void()>& waiting);

// Fault injection for tests: a hook that may fail a service before it runs. It sees the operation
// and the host path and returns 0 to let it run or a DOS code to fail it with. An empty hook
// removes it. The operations: File::Open kOpen, Read kRead, Write, Truncate and Sync kWrite,
// RenamePath and ReplacePath kRename (with the source's path), CreateUnnamed kOpen (the
// directory's path), Publish kRename (the new name's path), LinkFile kRename (each of its two
// paths), RemoveFile and RemoveEntriesNamed
// (the directory's path) kDelete, MakeDirectory
// kMakeDirectory, ChangeDirectory kChangeDirectory; FindFiles (the directory's path),
// GetAttributes, GetEntryKind, GetStampAndSize, ModificationAge, SameEntry, SamePlace,
// SameDevice, Seek and Stamp
// kOther. Close and Size are not hooked; ReadAt is hooked as Read.
using FaultHook = std::function<int(IoOp op, const std::string& hostPath)>;
void SetFaultHook(FaultHook hook);

// For tests: make CreateUnnamed use the hidden-name way, as on a file system without O_TMPFILE.
void SetHiddenNamesForTest(bool hidden);

}  // namespace quorv::fs
