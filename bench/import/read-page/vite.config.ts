// Builds the report-reading benchmark page (browser, with the reading worker).
import { pageBenchConfig } from "../../page-bench.vite.ts";

export default pageBenchConfig(import.meta.dirname, "import-read");
