#include "scripted_keys.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace quorv {

ScriptedKeys::ScriptedKeys(std::string keys) : fd_(memfd_create("scripted-keys", MFD_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  // The whole text is there before the first key is read, as a file's is.
  for (size_t done = 0; done < keys.size();) {
    ssize_t n = write(fd_, keys.data() + done, keys.size() - done);
    if (n <= 0) throw std::runtime_error("writing the scripted keys failed");
    done += static_cast<size_t>(n);
  }
  if (lseek(fd_, 0, SEEK_SET) != 0) throw std::runtime_error("rewinding the scripted keys failed");
  source_ = MakeKeySource(fd_);
}

ScriptedKeys::~ScriptedKeys() {
  source_.reset();
  close(fd_);
}

int ScriptedKeys::ReadKey() { return source_->ReadKey(); }

}  // namespace quorv
