#include "control/exit_procedure.h"

#include <string>

#include "platform/breaks.h"
#include "platform/error_levels.h"
#include "platform/renderer.h"
#include "platform/stop.h"

namespace quorv {
namespace {

constexpr std::string_view kProgram = "Quorvex";

// The lines that follow "halted with an errorlevel of" for each level the program stops with.
void WriteLevelLines(RunContext& ctx, int level) {
  Console& console = ctx.console;
  LogFile& log = ctx.log;
  auto both = [&](std::string_view text) {
    log.LogEntry(kMarkStatus, text);
    console.WriteLine(text);
  };
  switch (level) {
    case kLevelNoConfiguration:
      log.LogEntry(kMarkStatus, "Invalid parameter - Configuration file not found!");
      if (!ctx.flags.invalidParameter.empty()) {
        log.LogLine("            Neither a configuration file nor a keyword: " +
                    ctx.flags.invalidParameter);
      }
      break;
    case kLevelBadPath:
      both("Invalid path in the configuration file!");
      break;
    case kLevelNoWorkDirectory:
      log.LogEntry(kMarkStatus, "Unable to change to the WORK directory!");
      break;
    case kLevelNoAreaPath:
      log.LogEntry(kMarkStatus, "Problems with the areas in the configuration file!");
      log.LogLine("            Unable to find PATH or PASSTHRU keyword.");
      console.WriteLine("Problems with the areas in the configuration file!");
      console.WriteLine("Unable to find PATH or PASSTHRU keyword.");
      break;
    case kLevelKeywordMissing:
      both("Keyword not found in the configuration file!");
      break;
    case kLevelNoTicName:
      log.LogEntry(kMarkStatus, "Unable to create TIC file!");
      break;
    case kLevelMakeWork:
      console.WriteLine();
      console.WriteLine("Error making WORK directory!!");
      log.LogEntry(kMarkStatus, "Error making WORK directory!");
      break;
    case kLevelMakeTics:
      console.WriteLine();
      console.WriteLine("Error making TIC directory!!");
      log.LogEntry(kMarkStatus, "Error making TIC directory!");
      break;
    case kLevelBadArchiver:
      console.WriteLine();
      both("Error with compression commands in the configuration file.");
      break;
    case kLevelNoAreaPassword:
      log.LogEntry(kMarkStatus, "Problems with the areas in the configuration file!");
      log.LogLine("            Unable to find PASSWORD keyword.");
      console.WriteLine("Problems with the areas in the configuration file!");
      console.WriteLine("Unable to find PASSWORD keyword. ");
      break;
    case kLevelAlreadyRunning:
      both("Another Quorvex run holds the program directory!");
      break;
    case kLevelHatchArea:
      both("Area to hatch into not found in the configuration file!");
      break;
    case kLevelHatchFile:
      both("File to hatch not found or not readable!");
      break;
    case kLevelHatchOption:
      both("Invalid hatch option on the command line!");
      break;
    default:
      break;
  }
}

// A run that stops early may have named outbound TICs already, and the mailer may send and delete
// them before the next run: their numbers stay used, or the next run would give a downlink a second
// TIC of the same name. A failure to write them is only logged: the run is ending with its own
// level.
void SaveCountersOfStoppedRun(RunContext& ctx) {
  try {
    ctx.outbound.SaveDownlinks();
  } catch (const RunTimeFailure& failure) {
    ctx.log.LogEntry(kMarkFailure, "Unable to rewrite DOWNLINK.DAT! (Error " +
                                       std::to_string(failure.code()) + ")");
  } catch (const ErrorLevelStop&) {
    // No break is checked for in the exit procedure; nothing else stops it.
  }
}

}  // namespace

void ExitProcedure(RunContext& ctx, const RunEnding& ending) {
  // Whatever arrives now, the procedure runs to its end once.
  SetBreakChecks(false);
  Console& console = ctx.console;
  LogFile& log = ctx.log;
  // A stop while an archiver ran (a break, a failed read) leaves its window open: the
  // program's own screen comes back before the closing lines are written.
  CloseArchiverWindow(ctx.archiverWindow, console);

  int x = console.WhereX();
  int y = console.WhereY();
  if (!ctx.flags.usageShown) {
    // Row Y + 2 of the whole screen is the row above the cursor's: with the two line ends below
    // it this leaves exactly one empty row before the closing lines.
    console.Window(1, 1, Console::kColumns, Console::kRows);
    console.GotoXY(x, y + 2);
  }

  if (ending.level == 0 && !ctx.flags.usageShown) {
    console.SetTextColour(kRed);
    console.WriteLine();
    console.WriteLine();
    console.Write("\xFE Rewriting DOWNLINK.DAT...");
    ctx.outbound.SaveDownlinks();
    console.WriteLine("Success!");
    console.SetColours(kRed, kBlack);
    console.WriteLine("\xFE No more TIC files to process!");
  }

  if (ending.level != 0 && !ctx.flags.usageShown) SaveCountersOfStoppedRun(ctx);

  if (!ctx.flags.usageShown) {
    ctx.outbound.downlinks().Clear();
  }

  if (ending.level != 0) {
    console.WriteLine();
    console.WriteLine();
    console.SetColours(kWhite, kBlack);
    std::string number = std::to_string(ending.level);
    if (ending.runTimeFailure) {
      std::string message = std::string(kProgram) + " encountered run-time error " + number + ".";
      console.WriteLine(message);
      log.LogEntry(kMarkStatus, message);
      // The number alone does not tell the sysop which file or directory to look at, and the
      // failure may be the log's own.
      if (!ending.detail.empty()) {
        TellOperator(console, ending.detail);
        log.LogLine("            " + ending.detail);
      }
      log.WriteStatistics();
      log.CloseLog();
      console.SetColours(kLightGrey, kBlack);
    } else {
      console.WriteLine();
      std::string message = std::string(kProgram) + " halted with an errorlevel of " + number + ".";
      console.WriteLine(message);
      log.LogEntry(kMarkStatus, message);
      console.SetColours(kLightGrey, kBlack);
      WriteLevelLines(ctx, ending.level);
      for (const std::string& line : ending.reason) {
        log.LogLine("            " + line);
        if (!ending.reasonShown) console.WriteLine(line);
      }
      log.WriteStatistics();
      log.CloseLog();
    }
    return;
  }

  if (!ctx.flags.hatchMode) log.WriteStatistics();
  log.CloseLog();
}

}  // namespace quorv
