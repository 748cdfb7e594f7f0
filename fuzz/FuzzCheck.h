// What the fuzz targets share: a failed expectation ends the run with a message, and loaders that
// read only from a path get the input through a scratch file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// abort() rather than an exception: libFuzzer then keeps the input that broke the expectation.
#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)

inline std::string_view TextOf(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// One file per process that holds the current input. It lives in /dev/shm when there is one, so a
// run costs no disk I/O, and it is removed when the program ends normally.
class TScratchFile {
 public:
  explicit TScratchFile(std::string_view name) {
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(folder) + "/kestrin-fuzz-" + std::to_string(::getpid()) + "-" +
            std::string(name);
  }
  ~TScratchFile() { ::unlink(path_.c_str()); }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  const std::string& Write(std::string_view bytes) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
      FUZZ_CHECK(put > 0);
      done += static_cast<std::size_t>(put);
    }
    ::close(fd);
    return path_;
  }

 private:
  std::string path_;
};
