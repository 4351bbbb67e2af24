import { defineConfig } from "vitest/config";

// Unit tests of the interface logic (Node; happy-dom where markup matters, chosen per file).
export default defineConfig({
  test: {
    include: ["tests/ui/**/*.test.ts"],
    environment: "node",
  },
});
