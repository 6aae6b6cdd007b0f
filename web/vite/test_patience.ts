// How long the tests wait for what they expect, stated once for the unit and end-to-end runs. The slowest
// page test takes about a minute on two cores that are busy with other work as well; these limits leave
// room for twice that per wait and four times that per test, so a slow machine makes the run slower, never
// red, while a hang shows within a few minutes.

// One wait for one event: a selector, a poll, a reply, a process's line.
export const PATIENCE_MS = 120_000;
// One test with everything it waits for.
export const TEST_BUDGET_MS = 240_000;
