// Keys from a text, for tests. The text is read by the program's own key source for a file that
// is not a terminal (keyboard.h), so the keys come out as a piped hatch's would: the same
// translation rules, the same level-255 stop at the end of the text and on a pending break.
#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"

namespace quorv {

class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::string keys);
  ~ScriptedKeys() override;
  ScriptedKeys(const ScriptedKeys&) = delete;
  ScriptedKeys& operator=(const ScriptedKeys&) = delete;
  int ReadKey() override;

 private:
  int fd_;
  std::unique_ptr<KeySource> source_;
};

}  // namespace quorv
