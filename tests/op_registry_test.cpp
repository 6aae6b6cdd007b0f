/*
 * Tests the cancel flags that OpRegistry keeps for each operation id. get_cancel_flag creates the
 * entry for an id or returns the one already there, so a cancel through any holder is seen by all
 * of them. remove_op drops only the entry: a flag a worker already holds keeps its state, and the
 * next lookup of that id starts unset. Each sequence runs against a fresh registry and id 7.
 */
#include "lib/op_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// One step of a registry sequence: what happens, and whether the worker's flag is set afterwards.
struct Step {
  enum Action { kWorkerStarts, kCancel, kRemove } action;
  bool worker_sees_cancel;
};

struct Sequence {
  std::string name;
  std::vector<Step> steps;
  // Whether the registry still holds id 7 after the last step.
  bool entry_left;
};

TEST(OpRegistry, SequencesOfCancelsStartsAndRemovals) {
  const std::vector<Sequence> sequences = {
      {"cancel before the operation starts still counts",
       {{Step::kCancel, false}, {Step::kWorkerStarts, true}}, true},
      {"cancel after start reaches the running worker", {{Step::kWorkerStarts, false}, {Step::kCancel, true}}, true},
      {"repeated cancels are harmless",
       {{Step::kWorkerStarts, false}, {Step::kCancel, true}, {Step::kCancel, true}}, true},
      {"removal then reuse of the id starts unset",
       {{Step::kCancel, false}, {Step::kRemove, false}, {Step::kWorkerStarts, false}}, true},
      {"removal of an absent id changes nothing", {{Step::kRemove, false}}, false},
      {"a flag outlives its entry", {{Step::kWorkerStarts, false}, {Step::kRemove, false}}, false},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    OpRegistry registry;
    CancelFlag worker;
    for (const Step& step : sequence.steps) {
      switch (step.action) {
        case Step::kWorkerStarts: worker = registry.get_cancel_flag(7); break;
        // A cancel also goes through get_cancel_flag, which creates the entry when it is absent.
        // That is why a cancel sent before the worker starts still reaches it.
        case Step::kCancel: registry.get_cancel_flag(7)->cancel(); break;
        case Step::kRemove: registry.remove_op(7); break;
      }
      // Before the worker has fetched its flag there is nothing to check.
      if (worker) {
        EXPECT_EQ(cancelled(worker), step.worker_sees_cancel);
      }
    }
    EXPECT_EQ(registry.contains(7), sequence.entry_left);
  }
}

TEST(OpRegistry, TwoOperationsWithOneIdShareTheirFlag) {
  OpRegistry registry;
  const CancelFlag first = registry.get_cancel_flag(3);
  const CancelFlag second = registry.get_cancel_flag(3);
  registry.get_cancel_flag(3)->cancel();
  EXPECT_TRUE(cancelled(first));
  EXPECT_TRUE(cancelled(second));
  // Id 4 gets its own new flag, which starts unset.
  EXPECT_FALSE(cancelled(registry.get_cancel_flag(4)));
}

}  // namespace
}  // namespace qv
