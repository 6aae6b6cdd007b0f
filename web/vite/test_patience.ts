// How long the tests wait for what they expect, stated once for the unit and end-to-end runs. Generous on
// purpose: a busy or slow machine makes the run slower, never red; only a fault that keeps an event from
// happening makes a test wait this long.

// One wait for one event: a selector, a poll, a reply, a process's line.
export const PATIENCE_MS = 300_000;
// One test with everything it waits for.
export const TEST_BUDGET_MS = 600_000;
