import { defineConfig } from "vite";

// The interface lives in ui/ and is built into dist/, which the host embeds.
// In the plain browser (npm run dev) the page reaches the hub through /hub.
export default defineConfig({
  root: "ui",
  base: "./",
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    target: "es2022",
  },
  server: {
    host: "localhost",
    port: 1420,
    strictPort: true,
    proxy: {
      "/hub": {
        target: "http://127.0.0.1:8791",
        changeOrigin: true,
        rewrite: (path) => path.replace(/^\/hub/, ""),
      },
    },
  },
});
