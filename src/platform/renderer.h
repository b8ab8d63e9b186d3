// Renderers show the text screen model on the host. The terminal renderer (standard output is a
// terminal and TERM is not "dumb") draws the model with ANSI sequences; the teletype renderer
// (anything else) writes the text in order as UTF-8 lines ending in LF, for scripts and logs.
// Neither passes a control byte through: a byte below 20h that the console does not act on is
// shown as its code page 437 glyph.
#pragma once

#include <cstdint>
#include <memory>

namespace quorv {

class Console;

class ScreenRenderer {
 public:
  virtual ~ScreenRenderer() = default;
  // Events from the console (see console.h) are declared by the implementation below.
  // At the end of the run: the cursor below the program's output, the terminal's modes restored.
  virtual void Finish() = 0;
};

// The renderer for this process's standard output.
std::unique_ptr<ScreenRenderer> MakeStandardRenderer(Console& console);

}  // namespace quorv
