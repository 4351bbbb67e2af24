import { defineConfig } from "vitest/config";

// Browser tests: Playwright drives Debian's Chromium against the built dist/ and the fake hub.
// They share one machine with two cores, so files run one at a time.
export default defineConfig({
  test: {
    include: ["tests/e2e/**/*.e2e.ts"],
    environment: "node",
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});
