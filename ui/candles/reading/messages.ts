// The French texts of a refused candle file. Each names the file and the place of the fault, so
// that the trader can find it in his terminal's folder.

/** A file refused: nothing of it is kept. */
export class CandleFileError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CandleFileError";
  }
}

/** The place of a fault: a bar of a binary history file, or a line of a text export. */
export type Place = { bar: number } | { line: number };

const count = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 0 });

function where(file: string, place: Place): string {
  const at = "bar" in place ? `barre ${count.format(place.bar)}` : `ligne ${count.format(place.line)}`;
  return `« ${file} », ${at}`;
}

/** Bar faults, worded once for every format. */
export type BarFault =
  "not-finite" | "low-above-high" | "high-below-body" | "low-above-body" | "negative-volume" | "time";

const FAULTS: Record<BarFault, string> = {
  "not-finite": "un prix n’est pas un nombre fini.",
  "low-above-high": "le plus bas dépasse le plus haut.",
  "high-below-body": "le plus haut est sous l’ouverture ou la clôture.",
  "low-above-body": "le plus bas est au-dessus de l’ouverture ou de la clôture.",
  "negative-volume": "le volume est négatif.",
  time: "l’heure n’est pas valide.",
};

export function barFault(file: string, place: Place, fault: BarFault): CandleFileError {
  return new CandleFileError(`${where(file, place)} : ${FAULTS[fault]}`);
}

export function timeGoesBack(file: string, place: Place, time: string, before: string): CandleFileError {
  return new CandleFileError(
    `${where(file, place)} : l’heure ${time} ne suit pas celle de la barre précédente (${before}).`,
  );
}

export function truncatedBar(file: string, bar: number): CandleFileError {
  return new CandleFileError(`${where(file, { bar })} : barre incomplète, le fichier est tronqué.`);
}

export function unknownVersion(file: string, version: number): CandleFileError {
  return new CandleFileError(
    `« ${file} » : version d’historique ${count.format(version)} inconnue (400 ou 401 attendue).`,
  );
}

export function shortHeader(file: string): CandleFileError {
  return new CandleFileError(`« ${file} » : en-tête incomplet, le fichier est tronqué.`);
}

export function unreadableLine(file: string, line: number, what: string): CandleFileError {
  return new CandleFileError(`${where(file, { line })} : ${what}`);
}

export function notCandles(file: string): CandleFileError {
  return new CandleFileError(
    `« ${file} » n’est pas un historique MetaTrader reconnu (.hst ou export de barres).`,
  );
}

export function noBars(file: string): CandleFileError {
  return new CandleFileError(`« ${file} » ne contient aucune barre.`);
}

export function tooLarge(file: string): CandleFileError {
  return new CandleFileError(`« ${file} » dépasse la taille lisible (1 Go au plus).`);
}
