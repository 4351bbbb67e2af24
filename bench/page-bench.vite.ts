// Vite configuration shared by the benchmarks that run a page in Chromium: the page itself
// (browser build) and, with QEL_BENCH_PART=runner, its Node runner that drives Chromium.
import { resolve } from "node:path";
import { defineConfig, type UserConfig } from "vite";

export function pageBenchConfig(dir: string, name: string): UserConfig {
  const out = process.env.QEL_BENCH_OUT ?? resolve(dir, `../../node_modules/.cache/qel-bench-${name}`);
  const runner = process.env.QEL_BENCH_PART === "runner";
  return defineConfig({
    root: dir,
    base: "./",
    logLevel: "warn",
    build: runner
      ? {
          ssr: true,
          outDir: resolve(out, "runner"),
          emptyOutDir: true,
          target: "node20",
          rollupOptions: {
            input: { runner: resolve(dir, "runner.ts") },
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
}
