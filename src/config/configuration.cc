#include "config/configuration.h"

#include "platform/file_system.h"
#include "platform/stop.h"

namespace quorv {

void LoadConfiguration(RunContext& ctx, const std::string& fileName) {
  ctx.console.SetColours(kRed, kBlack);
  ctx.console.Write("\xFE Opening the configuration file...");
  fs::File file;
  if (fs::File::Open(fileName, fs::File::Mode::kRead, &file) != 0) {
    ctx.console.WriteLine("Error!! File not found!!");
    StopRun(2);
  }
}

}  // namespace quorv
