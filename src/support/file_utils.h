// File and directory operations on program paths that the rest of the program shares. Their result
// conventions matter to their callers: MoveFile gives 0, 100 (the destination exists) or a DOS
// error code; deletion and directory creation never report failure.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorv {

namespace fs {
class File;
}

inline constexpr int kMoveDestinationExists = 100;
// A copy given up for an operator break: the stop follows once the step it belongs to is done.
inline constexpr int kCopyBroken = 255;
// What a copy in progress is called in its destination's directory: a dot, the final name and this.
inline constexpr std::string_view kCopyTemporarySuffix = ".QVPART";

// Renames when both paths start with the same character (without regard to case), else copies and
// deletes the source. A rename that meets two devices (EXDEV) is completed as a copy. The
// destination existing gives 100 and touches nothing. Only a plain file is moved: a source that is
// a symbolic link, a directory or a device gives 5.
[[nodiscard]] int MoveFile(std::string_view source, std::string_view destination);
// MoveFile over an existing `destination`, which stays as it is until the new file stands whole
// beside it and then gives way in one rename: a full disk, a failed copy or a kill leaves the old
// file (or, once renamed, the new one), never neither. `whole`, when given, is called once the
// new file is whole, just before that rename; a code other than 0 from it gives the move up with
// that code. 0 or the DOS code; on failure `source` and `destination` stay as they were.
[[nodiscard]] int MoveOver(std::string_view source, std::string_view destination,
                           const std::function<int()>& whole = nullptr);
// MoveFile for a destination that the caller has just found missing, with nothing changed since:
// the same without a second look for it (the rename itself still never replaces).
[[nodiscard]] int MoveToMissing(std::string_view source, std::string_view destination);
// 0 when MoveFile would take `source`, an existing plain file; else 2 when nothing has that name
// and 5 for a symbolic link, a directory or a device.
[[nodiscard]] int CheckMoveSource(std::string_view source);
// The rename service; 0 or the DOS code (17 for two devices).
[[nodiscard]] int RenameFile(std::string_view source, std::string_view destination);
// Copies through one buffer into CopyTemporaryName(destination), created exclusively (a stale one
// from a killed run is removed first), syncs it, and renames it to `destination` without replacing
// anything (80 when the name is taken, before or meanwhile). A copy that fails part-way, or that an
// operator break ends (kCopyBroken), removes its temporary and leaves the source in place; the
// destination never exists incomplete. The copy carries the time of copying.
[[nodiscard]] int CopyFile(std::string_view source, std::string_view destination);
std::string CopyTemporaryName(std::string_view destination);
void DeleteFile(std::string_view path);  // failures are ignored
void DeleteIfExists(std::string_view path);
bool FileExists(std::string_view path);       // an existing file or directory
bool DirectoryExists(std::string_view path);  // with or without the trailing separator
void MakeDirectory(std::string_view path);    // failures are ignored

// The whole file; a file that cannot be read ends the run with its DOS code.
std::string ReadWholeFile(const std::string& path);
// What is left to read of the open file `file`; a read error ends the run with its DOS code.
std::string ReadRest(fs::File& file);
// Writes `bytes` under `path` so that a crash or a full disk leaves either the old file or the new
// one: the new contents go to `newPath` beside it, which is then renamed over it. A failure ends
// the run with its DOS code.
void ReplaceFile(const std::string& path, const std::string& newPath, const std::string& bytes);

}  // namespace quorv
