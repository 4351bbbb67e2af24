// Messages between the page and the MAE/MFE worker. A series is sent once under its key and kept
// by the worker; later questions on it carry only their operations.
export interface ExcursionQuestion {
  id: number;
  key: string;
  series?: { time: Float64Array; high: Float64Array; low: Float64Array; period: number; point: number };
  ops: Float64Array;
}

export type ExcursionAnswer = { id: number; out: Float64Array } | { id: number; missing: true };
