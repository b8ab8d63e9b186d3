// The TriBBS file list FILES.LST of an area directory: one entry per file, a first line with the
// name, size, date and first description line, then one continuation line (beginning with blanks)
// for each further description line, and the uploader line when ADDUPLOAD is set. Two layouts:
// TriBBS 5.x (TRIBBS5) and TriBBS 10.0. An entry is appended (after cutting a Ctrl-Z end mark that
// ends the list: one after which only further marks, blanks and line ends follow), or, when the
// file replaces a listed one, written in that entry's place through FILES~.LST, which is then
// renamed over FILES.LST, so that a failure leaves either the old list or the new one. A replace
// copies every other byte of the list as it stands: lines of any length, a Ctrl-Z inside the list
// and the entries after it. An entry's name is the whole first word of its first line.
// Every failure to create, read, write or rename a list ends the run with a run-time failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fido/description.h"
#include "platform/clock.h"

namespace quorv {

struct FileListEntry {
  std::string fileName;                // upper-cased when written
  int64_t size = 0;                    // in bytes, written whole whatever its width
  Description description;             // its lines 1 to descLineCount, as shaped for the list
  std::string replaces;                // the file this one replaces; empty for none
  bool addUpload = false;              // ADDUPLOAD: the uploader line ends the entry
  LocalTime date;                      // the day the entry is written
};

// The lines of one entry in the chosen layout, without their line ends.
std::vector<std::string> FileListEntryLines(const FileListEntry& entry, bool tribbs5);

// Enters the file in `areaDir` + FILES.LST (created when missing). With `replaces` set and the
// list present, the first entry whose name (the whole first word, without regard to case) is
// `replaces` gives way to the new one, which stands where it stood; an unlisted name is appended
// as a new entry is.
void AddFileListEntry(std::string_view areaDir, bool tribbs5, const FileListEntry& entry);

// True when `areaDir` + FILES.LST has an entry named `fileName` (without regard to case); false
// too when there is no list or it cannot be read.
bool FileListHasEntry(std::string_view areaDir, std::string_view fileName);

}  // namespace quorv
