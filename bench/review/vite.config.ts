// Builds the review benchmark for Node (one ES module) into a temporary folder.
import { resolve } from "node:path";
import { defineConfig } from "vite";

export default defineConfig({
  root: resolve(import.meta.dirname),
  logLevel: "warn",
  build: {
    ssr: true,
    outDir:
      process.env.QEL_BENCH_OUT ?? resolve(import.meta.dirname, "../../node_modules/.cache/qel-bench-review"),
    emptyOutDir: true,
    target: "node20",
    rollupOptions: {
      input: { "node-bench": resolve(import.meta.dirname, "node-bench.ts") },
      output: { format: "es", entryFileNames: "[name].mjs" },
    },
  },
});
