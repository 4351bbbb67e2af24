// Builds the screenshot benchmark page (browser) and its Chromium runner (Node).
import { pageBenchConfig } from "../page-bench.vite.ts";

export default pageBenchConfig(import.meta.dirname, "media");
