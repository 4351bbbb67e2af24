// Builds the terminal benchmark page (browser) and its Chromium runner (Node).
import { resolve } from "node:path";
import { defineConfig } from "vite";

const out = process.env.QEL_BENCH_OUT ?? resolve(import.meta.dirname, "../../node_modules/.cache/qel-bench-terminal");
const runner = process.env.QEL_BENCH_PART === "runner";

export default defineConfig({
  root: resolve(import.meta.dirname),
  base: "./",
  logLevel: "warn",
  build: runner
    ? {
        ssr: true,
        outDir: resolve(out, "runner"),
        emptyOutDir: true,
        target: "node20",
        rollupOptions: {
          input: { runner: resolve(import.meta.dirname, "runner.ts") },
          output: { format: "es", entryFileNames: "[name].mjs" },
        },
      }
    : {
        outDir: resolve(out, "page"),
        emptyOutDir: true,
        target: "es2022",
        assetsInlineLimit: 0,
      },
});
