/*
 * Checks the step that WebProcessRecovery picks each time the web process ends. Each case is
 * replayed on a fresh object, one flag per end: page_loaded is called first when the flag is true,
 * then process_ended. The collected steps must match the case's list, so a later load never clears
 * an earlier fallback.
 */
#include "shell/web_process_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using Step = WebProcessRecovery::Step;

// Each case: whether the page had finished loading before each end of the web process, and the steps taken.
TEST(WebProcessRecovery, ReloadsAndFallsBackOnceBeforeGivingUp) {
  struct Case {
    const char* name;
    std::vector<bool> loaded_before;
    std::vector<Step> steps;
  };
  // Example from the last case: an end while loading falls back to no acceleration; a loaded page
  // then ends, which reloads; the next end while loading gives up, because the fallback was
  // already used.
  const Case cases[] = {
      {"ends after loading, again and again", {true, true, true}, {Step::reload, Step::reload, Step::reload}},
      {"ends while loading the first page", {false}, {Step::reload_without_acceleration}},
      {"ends again while reloading", {true, false}, {Step::reload, Step::reload_without_acceleration}},
      {"ends while loading even without acceleration",
       {true, false, false},
       {Step::reload, Step::reload_without_acceleration, Step::give_up}},
      {"draws without acceleration, later ends after loading",
       {false, true, false},
       {Step::reload_without_acceleration, Step::reload, Step::give_up}},
  };
  for (const Case& c : cases) {
    // A new object per case, so no count from one case carries into the next.
    WebProcessRecovery recovery;
    std::vector<Step> steps;
    for (const bool loaded : c.loaded_before) {
      if (loaded) recovery.page_loaded();
      steps.push_back(recovery.process_ended());
    }
    EXPECT_EQ(steps, c.steps) << c.name;
  }
}

}  // namespace
}  // namespace qv
