// Scratch folders and a progress recorder for the model's tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ProgressSink.h"

// A folder removed with everything in it afterwards. Path() ends with "/", as DataDir does.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("kestrin-model-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path() const { return path_.string() + "/"; }

  // Writes bytes exactly as given, creating subfolders, and returns the file's path.
  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

struct ProgressReport {
  std::string text;
  int32_t position;
  int32_t maximum;
  bool operator==(const ProgressReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ProgressReport& report) {
  return out << '{' << '"' << report.text << "\", " << report.position << ", " << report.maximum
             << '}';
}

class RecordingSink : public ProgressSink {
 public:
  void SetProgress(const std::string& text, int32_t position, int32_t maximum) override {
    reports.push_back({text, position, maximum});
  }
  std::vector<ProgressReport> reports;
};
