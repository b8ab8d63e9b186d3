// What the fuzz targets share. Each target is one file fuzz/NAME_fuzzer.cc that defines
// LLVMFuzzerTestOneInput and feeds the bytes to one reader of outside input, with its seeds in
// fuzz/corpus/NAME/; fuzz/CMakeLists.txt builds every such file as the program NAME_fuzzer, and
// scripts/fuzz.sh runs it as NAME. A target that reads its input from a file writes it into the
// work directory of the process and reads it with the program's own functions; fresh parts of a
// run per input keep the inputs apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "distribute/downlink_data.h"
#include "fido/tic_record.h"
#include "fixed_clock.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/stop.h"
#include "scripted_keys.h"

namespace quorv::fuzz {

// The input as a byte string.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A private directory made once for the process under the system's temporary folder, the current
// directory from then on, and removed with everything in it when the process ends. Drive mappings
// (QUORV_DRIVE_X) are cleared, so that no program path of an input leads out of it by a drive.
// Returns its host path with a "/" at the end. As the current directory changes with the first
// input, the corpus and artifact paths given to a target must be absolute (scripts/fuzz.sh gives
// them so).
const std::string& WorkDir();

// Makes the directory `relative` (to the work directory) and its parents when missing.
void MakeWorkDir(const std::string& relative);

// The bytes as the whole file `relative`, replacing what it held.
void WriteWorkFile(const std::string& relative, std::string_view bytes);

// The parts of a run of its own for one input: a clock that stands still, no keys, the log closed
// (so that nothing grows from one input to the next), an empty configuration, TIC and downlink
// table. Its end checks that the input left no file open.
class FuzzContext {
 public:
  FuzzContext();
  ~FuzzContext();
  FuzzContext(const FuzzContext&) = delete;
  FuzzContext& operator=(const FuzzContext&) = delete;

  Console console;
  FixedClock clock{LocalTime{1995, 6, 5, 1, 9, 5, 3}};
  ScriptedKeys keys{""};
  LogFile log{clock};
  Configuration config;
  TicLines ticLines;
  TicRecord tic;
  DownlinkList downlinks;
};

// Runs `step`. The program's own ways of ending a run (an error level, a run-time failure) are
// outcomes of an input, not findings.
template <typename Step>
void IgnoringStops(Step&& step) {
  try {
    step();
  } catch (const ErrorLevelStop&) {
  } catch (const RunTimeFailure&) {
  }
}

// Ends the process as a finding (libFuzzer saves the input) when `holds` is false.
void Check(bool holds, const char* what);

}  // namespace quorv::fuzz
