// The three translated lines of the about box, by role. Each English text is, like every page text,
// the key of its translation in each table.
export const aboutLines = {
  description: 'A keyboard-first two-panel file manager with an archive format of its own.',
  builtWith: 'Built with a C++ core, WebKitGTK and a TypeScript page; runs on Linux and in the browser.',
  distributor: 'Distributed by Talvern.',
} as const;
