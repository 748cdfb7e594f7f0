// A scratch folder for one benchmark program's files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// The folder <temp>/<suite>-<pid>, made on first use and removed when the program ends.
inline const std::filesystem::path& BenchFolder(const std::string& suite) {
  struct TFolder {
    std::filesystem::path path;
    explicit TFolder(const std::string& suite)
        : path(std::filesystem::temp_directory_path() /
               (suite + "-" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~TFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const TFolder folder(suite);
  return folder.path;
}
