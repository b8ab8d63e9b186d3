#include "config/settings.h"

#include "platform/host_path.h"

namespace quorv {

std::string WorkDirectory(const Settings& settings) { return settings.quorvDir + "WORK"; }

std::string TicsDirectoryName(const Settings& settings) { return settings.quorvDir + "TICS"; }

std::string TicsDirectory(const Settings& settings) {
  return TicsDirectoryName(settings) + SeparatorFor(settings.quorvDir);
}

}  // namespace quorv
