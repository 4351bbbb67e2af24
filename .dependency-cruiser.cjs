// Import rules of the interface (ui/), checked by dependency-cruiser in the test script.
//
// Layers, lowest first. A module imports its own layer and the layers below it, never one above;
// a feature (one folder of the feature layer) never imports another feature; no import cycles.
// What two features need moves down a layer.
const layers = [
  // Readers of amounts, dates and their rounding, as reports and traders write them; import nothing.
  { name: "readers", folders: ["ui/readers/"] },
  // The state { workspace, view }, its one dispatch, the named edits and the selectors; the
  // workspace's checks and storage.
  { name: "store", folders: ["ui/store/"] },
  // Rendering helpers, host bridge, hub records and answer formatting, module loading, the shown
  // route, the view lifecycle, and the widgets that only dispatch (period toolbar, import progress).
  { name: "shell", folders: ["ui/shell/"] },
  // Shared by features: the report reader, the trade lists' period, order, statistics and
  // results figures, the chart component, the stored price history, the screenshots (their
  // store and gallery, shown by the journal and the day pages), and the review habits' widgets
  // (playbooks, mistakes, day pages, limits) that the journal and the results both show.
  {
    name: "shared",
    folders: ["ui/import/", "ui/trades/", "ui/chart/", "ui/candles/", "ui/media/", "ui/review/"],
  },
  // One folder per feature.
  {
    name: "features",
    folders: ["ui/journal/", "ui/analytics/", "ui/calculator/", "ui/views/", "ui/member/", "ui/terminal/"],
  },
  // What assembles the application: start-up, router, route table, skeleton, overview.
  { name: "app", folders: ["ui/app/", "ui/main.ts"] },
];

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const pattern = (folders) => `^(${folders.map(escape).join("|")})`;
const featureNames = layers.find((layer) => layer.name === "features").folders.map((f) => f.slice(3, -1));

const upward = layers.slice(0, -1).map((layer, i) => ({
  name: `no-upward-from-${layer.name}`,
  comment: `${layer.name} may not import ${layers
    .slice(i + 1)
    .map((l) => l.name)
    .join(", ")}`,
  severity: "error",
  from: { path: pattern(layer.folders) },
  to: { path: pattern(layers.slice(i + 1).flatMap((l) => l.folders)) },
}));

module.exports = {
  forbidden: [
    {
      name: "no-circular",
      comment:
        "No import cycle, direct or through other modules. A cycle closed only by type imports " +
        "(erased when compiled) is not one.",
      severity: "error",
      from: {},
      to: { circular: true, viaOnly: { dependencyTypesNot: ["type-only"] } },
    },
    ...upward,
    {
      name: "no-feature-to-feature",
      comment: "A feature imports no other feature; what two share moves down a layer.",
      severity: "error",
      from: { path: `^ui/(${featureNames.join("|")})/` },
      to: { path: `^ui/(${featureNames.join("|")})/`, pathNot: "^ui/$1/" },
    },
    {
      name: "in-a-layer",
      comment: "Every interface module belongs to a layer above.",
      severity: "error",
      from: { path: "^ui/", pathNot: pattern(layers.flatMap((l) => l.folders)) },
      to: {},
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "\\.css($|\\?)" },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: { extensions: [".ts", ".js"] },
  },
};
