import { defineConfig } from 'vitest/config';

// End-to-end tests drive Debian's Chromium against the program's loopback server.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.test.ts'],
    testTimeout: 30_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
