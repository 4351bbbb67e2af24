// Builds the benchmark scripts for Node (one ES module each) into a temporary folder.
import { resolve } from "node:path";
import { defineConfig } from "vite";

export default defineConfig({
  root: resolve(import.meta.dirname),
  logLevel: "warn",
  build: {
    ssr: true,
    outDir:
      process.env.QEL_BENCH_OUT ?? resolve(import.meta.dirname, "../../node_modules/.cache/qel-bench-import"),
    emptyOutDir: true,
    target: "node20",
    rollupOptions: {
      input: {
        "node-bench": resolve(import.meta.dirname, "node-bench.ts"),
        "browser-bench": resolve(import.meta.dirname, "browser-bench.ts"),
        "write-reports": resolve(import.meta.dirname, "write-reports.ts"),
      },
      output: { format: "es", entryFileNames: "[name].mjs" },
    },
  },
});
