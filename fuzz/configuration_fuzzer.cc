// A configuration file of any bytes, loaded as a run starts: the global keywords, the archiver
// commands, the area blocks (which give an area directory its empty FILES.LST) and the NODE lines.
// The directories the seeds name exist in the work directory, and so does a stand-in archiver
// program. A file that loads must give every area directory a FILES.LST, and load the same way a
// second time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/configuration.h"
#include "fuzz_util.h"
#include "support/file_utils.h"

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

// 0 when the file was accepted, else the level it stopped with (a run-time failure as its negative
// number).
int Load(quorv::fuzz::FuzzContext& fuzz) {
  try {
    fuzz.config = quorv::LoadConfiguration(fuzz.console, fuzz.log,
                                           quorv::fuzz::WorkDir() + "QUORV.CFG", false);
  } catch (const quorv::ErrorLevelStop& stop) {
    return stop.level();
  } catch (const quorv::RunTimeFailure& failure) {
    return -failure.code();
  }
  return 0;
}

void CheckLoaded(const quorv::Configuration& ctx) {
  using quorv::fuzz::Check;
  Check(!ctx.settings.ticDir.empty() && !ctx.settings.quorvDir.empty(),
        "a configuration without TICDIR or QUORV was accepted");
  for (const quorv::AreaRecord& area : ctx.areas) {
    Check(area.password.size() <= 8, "an area password longer than 8 characters");
    if (area.path != quorv::kPassThroughPath) {
      Check(quorv::FileExists(area.path + "FILES.LST"), "an area directory without FILES.LST");
    }
  }
}

bool SameLoad(const quorv::Configuration& a, const quorv::Configuration& b) {
  const quorv::Settings& x = a.settings;
  const quorv::Settings& y = b.settings;
  if (x.address != y.address || x.mailDir != y.mailDir || x.ticDir != y.ticDir ||
      x.quorvDir != y.quorvDir || x.tribbsDir != y.tribbsDir || x.archivers != y.archivers ||
      x.orphan != y.orphan || x.badDir != y.badDir || x.addUpload != y.addUpload ||
      x.overwrite != y.overwrite || x.tribbs5 != y.tribbs5 || x.gmt != y.gmt ||
      x.mailStatus != y.mailStatus || a.areas.size() != b.areas.size() ||
      a.nodes.size() != b.nodes.size()) {
    return false;
  }
  for (size_t i = 0; i < a.areas.size(); ++i) {
    const quorv::AreaRecord& p = a.areas[i];
    const quorv::AreaRecord& q = b.areas[i];
    if (p.tag != q.tag || p.path != q.path || p.password != q.password || p.sendTo != q.sendTo ||
        p.tagIsPrefix != q.tagIsPrefix || p.uplink != q.uplink) {
      return false;
    }
  }
  return true;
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
  int level = Load(fuzz);
  if (level == 0) CheckLoaded(fuzz.config);

  // The file lists made by the first load change nothing for the second.
  FuzzContext again;
  Check(Load(again) == level, "a second load ended otherwise");
  if (level == 0) Check(SameLoad(fuzz.config, again.config), "a second load read otherwise");
  return 0;
}
