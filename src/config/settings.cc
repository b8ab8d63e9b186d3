/*
 * Builds the WORK and TICS paths from the program directory and keeps the joined TICS path inside
 * the settings.
 */
#include "config/settings.h"

#include "platform/host_path.h"

namespace quorv {

std::string WorkDirectory(const Settings& settings) { return settings.quorvDir + "WORK"; }

std::string TicsDirectoryName(const Settings& settings) { return settings.quorvDir + "TICS"; }

const std::string& TicsDirectory(const Settings& settings) {
  // A path once made holds at least "TICS", so empty means not made yet.
  if (settings.ticsDirectoryKept.empty() || settings.ticsDirectoryKeptFor != settings.quorvDir) {
    settings.ticsDirectoryKeptFor = settings.quorvDir;
    settings.ticsDirectoryKept = TicsDirectoryName(settings) + SeparatorFor(settings.quorvDir);
  }
  return settings.ticsDirectoryKept;
}

}  // namespace quorv
