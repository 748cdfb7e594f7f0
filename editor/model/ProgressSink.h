// The interface through which start-up loading reports what it is doing.
#pragma once

#include <cstdint>
#include <string>

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetProgress(const std::string& text, int32_t position, int32_t maximum) = 0;
};

// A sink that shows nothing, for callers without a display.
class NullProgressSink : public ProgressSink {
 public:
  void SetProgress(const std::string&, int32_t, int32_t) override {}
};
