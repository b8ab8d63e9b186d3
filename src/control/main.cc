// quorv: the FidoNet file-echo processor for TriBBS. See README.md.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "control/check_command.h"
#include "control/program.h"
#include "log/log_file.h"
#include "platform/breaks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/renderer.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Before the screen, the log and the lock: the version is one line on standard output.
  if (quorv::AsksForVersion(args)) {
    std::printf("%s\n", std::string(quorv::kProductName).c_str());
    return 0;
  }
  // The check, too, writes nothing but its report: no log, no lock, no WORK or TICS.
  if (quorv::AsksForCheck(args)) return quorv::RunConfigurationCheck(args);
  quorv::InstallBreakHandlers();
  quorv::Console console;
  std::unique_ptr<quorv::ScreenRenderer> renderer = quorv::MakeStandardRenderer(console);
  console.SetRenderer(renderer.get());
  quorv::SystemClock clock;
  std::unique_ptr<quorv::KeySource> keys = quorv::MakeStandardKeySource();
  quorv::Configuration config;
  quorv::RunContext ctx(console, clock, *keys, config);
  int level = quorv::RunProgram(ctx, config, args);
  renderer->Finish();
  quorv::FlushStandardOutput();
  return level;
}
