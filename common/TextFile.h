// Text files read whole and cut into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The whole file as bytes. Raises EFOpenError ("Cannot open file %s") when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Cuts text into lines. A line ends at CR LF, at a lone CR or at a lone LF; a NUL byte ends the
// text; a line break at the very end adds no empty line. The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// ReadWholeFile, then SplitLines, as owned strings.
std::vector<std::string> ReadLines(const std::string& path);

}  // namespace kestrin
