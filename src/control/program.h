// Program start: the title box, the command line, the usage screens, the configuration load and
// the choice of mode. RunProgram is the whole run: it catches every way out and hands it to the
// exit procedure, which runs once.
#pragma once

#include <string>
#include <vector>

#include "run/run_context.h"

namespace quorv {

// The whole run; returns the process's exit status (the error level).
int RunProgram(RunContext& ctx, const std::vector<std::string>& args);

// Start-up after the log is open, up to the end of the chosen mode. Returns normally for a normal
// end (level 0); every other end is a stop or a failure thrown from inside.
void StartUp(RunContext& ctx, const std::vector<std::string>& args);

void DrawTitleBox(Console& console);

// The usage screen; `requested` is false when the command line was invalid.
void ShowUsage(RunContext& ctx, bool requested);

// Reads the command line into ctx (configuration file name, hatch mode). False when it ended with
// the usage screen.
bool ReadCommandLine(RunContext& ctx, const std::vector<std::string>& args);

// True when there are at least two parameters and the second asks for hatch mode.
bool SecondParameterAsksForHatch(const std::vector<std::string>& args);

}  // namespace quorv
