import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import { PATIENCE_MS, TEST_BUDGET_MS } from './vite/test_patience';

// Files that watch for something not to happen within a while (a paused job's bytes standing still, an idle
// connection shut in time) or drive the desktop window by X input on its own display: a machine busy with
// other files' browsers would starve them. They run one at a time, after the rest.
const ALONE = [
  'e2e/window.test.ts',
  'e2e/window_recovery.test.ts',
  'e2e/window_viewer.test.ts',
  'e2e/window_zoom.test.ts',
  'e2e/dvx.test.ts',
  'e2e/dvx_unpack.test.ts',
  'e2e/serve_limits.test.ts',
];

// Every other file starts its own server on a free port, its own browser and its own home folder, so they
// run side by side; half the cores (at least two) leave room for the bursts of browsers starting and jobs packing.
const SIDE_BY_SIDE = Math.max(2, Math.floor(availableParallelism() / 2));

// End-to-end tests drive Debian's Chromium against the program's loopback server.
export default defineConfig({
  test: {
    environment: 'node',
    testTimeout: TEST_BUDGET_MS,
    hookTimeout: TEST_BUDGET_MS,
    expect: { poll: { timeout: PATIENCE_MS } },
    projects: [
      {
        extends: true,
        test: {
          name: 'side by side',
          include: ['e2e/**/*.test.ts'],
          exclude: ALONE,
          maxWorkers: SIDE_BY_SIDE,
          sequence: { groupOrder: 0 },
        },
      },
      {
        extends: true,
        test: {
          name: 'alone',
          include: ALONE,
          fileParallelism: false,
          sequence: { groupOrder: 1 },
        },
      },
    ],
  },
});
