// The refusals of a spreadsheet report, each naming the file: the trader may have several
// exports open and must know which one was turned away.
const quoted = (name: string) => `«\u00a0${name}\u00a0»`;

export const refusal = {
  notReport: (name: string) =>
    `Le fichier ${quoted(name)} est une archive qui ne contient pas de classeur Excel. Exporte l’historique du compte depuis MetaTrader 5 au format Excel, HTML ou CSV.`,
  damaged: (name: string) =>
    `Le fichier ${quoted(name)} est endommagé : son archive ne peut pas être lue. Exporte à nouveau le rapport depuis MetaTrader 5.`,
  encrypted: (name: string) =>
    `Le fichier ${quoted(name)} est protégé par un mot de passe. Enregistre-le sans mot de passe ou exporte à nouveau le rapport depuis MetaTrader 5.`,
  oversized: (name: string) =>
    `Le fichier ${quoted(name)} se décompresse en plus de 20 fois sa taille : il n’est pas lu. Exporte à nouveau le rapport depuis MetaTrader 5.`,
  noReport: (name: string, reason: string) =>
    `Le classeur ${quoted(name)} ne contient pas de rapport MetaTrader lisible. ${reason}`,
};
