// startup_kestrin: the editor's start as its main() makes it (the application object, the
// locale's decimal separator, the main window built on the game data beside the program and
// shown), then one line with the times and the end. Kestrin itself runs until the user closes
// it, so it cannot time its own start; scripts/bench runs this program instead and adds the time
// from launching the process to main().
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

#include "Conversions.h"
#include "LoadForm.h"
#include "MainForm.h"

namespace {

long long RealTimeNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char* argv[]) {
  const long long enteredMain = RealTimeNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  kestrin::InitDecimalSeparatorFromLocale();
  std::unique_ptr<TFRM_Main> window;
  try {
    window = std::make_unique<TFRM_Main>();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_kestrin: %s\n", error.what());
    return 1;
  }
  window->show();
  QApplication::processEvents();
  const double mainToShown =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("main_at_ns %lld main_to_shown_ms %.1f units %d\n", enteredMain, mainToShown,
              window->UnitList->Count());
  window.reset();
  ReleaseLoadForm();
  return 0;
}
