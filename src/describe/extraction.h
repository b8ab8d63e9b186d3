// Archive description extraction: the kind of a received (or hatched) file is told by its first
// five bytes; the archiver that the configuration names for that kind extracts FILE_ID.DIZ and
// DESC.SDI into WORK; the one found takes the place of the description that came with the file.
//
// What an archive carries is outside input, so the extraction keeps it harmless: the archiver is
// started from argument words without a shell (the archive's path is one word, whatever it
// holds), with the limits of ChildLimits; before it runs, every entry of WORK named FILE_ID.DIZ or
// DESC.SDI in any case is removed, so that nothing left by an earlier archive is taken; afterwards
// a description file is read only when it is a plain file reached without following a symbolic
// link. A directory or a link of that name is "Nothing found".
//
// Callers make WORK the current directory and open the archiver window before the call, and
// close it after; every line written here, and the archiver's own output, goes into the window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "fido/description.h"
#include "log/log_file.h"
#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace quorv {

// The kind of a file by its first five bytes.
enum class ArchiveType {
  kUnreadable,  // cannot be opened or read, or shorter than 5 bytes
  kUnrecognised,
  kArc,  // 1Ah 08h
  kArj,  // 60h EAh
  kLha,  // "lh" at bytes 4 and 5
  kPak,  // 1Ah 0Bh
  kSqz,  // 1Ah 0Ah
  kZip,  // "PK"
  kZoo,  // "ZOO"
};

// Which description file an extraction found and loaded.
enum class ExtractResult { kFileIdDiz, kDescSdi, kNothing };

// The whole extraction of the description of the file at `archivePath` (a program path): its
// kind, the configured command of that kind (settings.archivers), the archiver run in
// settings.quorvDir + WORK, and the description file read into the lines of `description`.
// A file of unreadable or unrecognised kind gives kNothing at once, with nothing run, removed or
// written. So does a recognised kind without a configured command, logged with '!' naming the
// file and the kind, and on the line after it the kind and `ticName`, the TIC the file came with
// (when one is given): the kind is a guess from five bytes, and the file keeps the description it
// came with.
ExtractResult ExtractDescription(Console& console, LogFile& log, const Settings& settings,
                                 std::string_view archivePath, Description& description,
                                 const ChildLimits& limits = {}, std::string_view ticName = {});
// The same for an archive that the caller holds open as `archiveFile` (closed when it could not
// be opened), which tells the kind without an open of its own. `archiveFile` is closed before an
// archiver runs, since the archiver may write the archive anew.
ExtractResult ExtractDescription(Console& console, LogFile& log, const Settings& settings,
                                 std::string_view archivePath, fs::File& archiveFile,
                                 Description& description, const ChildLimits& limits = {},
                                 std::string_view ticName = {});

ArchiveType DetectArchiveType(std::string_view path);
// The kind of the open file `file`, from its first five bytes, read without moving its position.
ArchiveType DetectArchiveType(fs::File& file);

// The command argument text split into words at blanks, before the archive's path is put in.
std::vector<std::string> ArgumentWords(std::string_view arguments);

// Puts `archivePath` in the place of the first "!1!" (inside its word, which stays one argument).
// Without a "!1!" the command is unusable (the configuration check lets none such through): the
// run stops with level 10.
void SubstituteArchiveName(std::vector<std::string>& words, std::string_view archivePath);

// Removes the description files of WORK (`workDir`, ending with its separator), then runs
// `program` with `arguments` and shows its output in the current window. A program that cannot be
// started gives the line "Dos Error <code> with <archivePath> using <program>". An archiver killed
// at the time limit (or by a break while breaks are deferred) leaves nothing to be taken: the
// description files are removed again.
ChildEnd RunArchiver(Console& console, std::string_view workDir, const std::string& program,
                     const std::vector<std::string>& arguments, std::string_view archivePath,
                     const ChildLimits& limits = {});

// Loads WORK's FILE_ID.DIZ, else its DESC.SDI, into the description lines (from line 1, at most 20
// lines read, empty ones skipped) and tells which on the console; kNothing and "Nothing found."
// when neither is there. A read error of an opened file is a run-time failure.
ExtractResult ReadDescriptionFile(Console& console, std::string_view workDir,
                                  Description& description);

}  // namespace quorv
