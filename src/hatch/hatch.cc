#include "hatch/hatch.h"

namespace quorv {

void RunHatch(RunContext& ctx) {
  ctx.console.WriteLine("\xFE Running in 'hatch' mode.");
  ctx.console.WriteLine("Hatching is not available in this version.");
}

}  // namespace quorv
