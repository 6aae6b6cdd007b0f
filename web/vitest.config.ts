import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import { PATIENCE_MS, TEST_BUDGET_MS } from './vite/test_patience';

export default defineConfig({
  test: {
    environment: 'jsdom',
    include: ['test/**/*.test.ts'],
    testTimeout: TEST_BUDGET_MS,
    hookTimeout: TEST_BUDGET_MS,
    expect: { poll: { timeout: PATIENCE_MS } },
    // Each file sets up its own page; on a machine busy with other work, more workers than half the cores
    // only make every one of them start more slowly.
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
  },
});
