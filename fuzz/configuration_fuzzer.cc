// A configuration file of any bytes, loaded as a run starts: the global keywords, the archiver
// commands, the area blocks (which give an area directory its empty FILES.LST) and the NODE lines.
// The directories the seeds name exist in the work directory, and so does a stand-in archiver
// program. A file that loads must give every area its uplink entry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/configuration.h"
#include "fuzz_util.h"

namespace {

// The configuration names directories that the loader looks at and writes FILES.LST into. An
// input stays inside the work directory: it names no path with a separator (every "/" and "\"
// becomes "_"), no parent (a "." after a "." becomes "_") and no drive (none is mapped).
std::string KeptInside(std::string_view bytes) {
  std::string text(bytes);
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '/' || text[k] == '\\' || (k > 0 && text[k] == '.' && text[k - 1] == '.')) {
      text[k] = '_';
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  static const bool made = [] {
    for (const char* dir : {"IN", "QUORV", "MAIL", "BAD", "TRIBBS", "UTIL", "GAMES", "DOCS"}) {
      MakeWorkDir(dir);
    }
    WriteWorkFile("UNZIP", "an archiver");
    WriteWorkFile("ARJ.EXE", "an archiver");
    return true;
  }();
  (void)made;

  WriteWorkFile("QUORV.CFG", KeptInside(Bytes(data, size)));
  FuzzContext fuzz;
  RunContext& ctx = fuzz.ctx();
  IgnoringStops([&] {
    LoadConfiguration(ctx, WorkDir() + "QUORV.CFG");
    Check(ctx.areas.Count() == ctx.uplinks.Count(), "an area without its uplink entry");
    Check(!ctx.settings.ticDir.empty() && !ctx.settings.quorvDir.empty(),
          "a configuration without TICDIR or QUORV was accepted");
  });
  return 0;
}
