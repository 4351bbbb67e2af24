// The trader's grouping of symbols into instruments, kept on the workspace (see
// ui/trades/instrument.ts for the automatic grouping it corrects).
import type { Edit } from "./state";

/** Replaces the corrections (symbol in upper case → instrument); none leaves the field out. */
export function setInstrumentCorrections(corrections: Readonly<Record<string, string>>): Edit {
  return {
    name: "setInstrumentCorrections",
    apply: (state) => {
      const { instrumentCorrections: _old, ...rest } = state.workspace;
      const kept =
        Object.keys(corrections).length === 0 ? rest : { ...rest, instrumentCorrections: { ...corrections } };
      return { ...state, workspace: kept };
    },
  };
}
