// Builds the trade chart and MAE/MFE benchmark page (browser) and its Chromium runner (Node).
import { pageBenchConfig } from "../page-bench.vite.ts";

export default pageBenchConfig(import.meta.dirname, "trade-chart");
