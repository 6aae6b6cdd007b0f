// The three translated lines of the about box, by role. Each English text is, like every page text,
// the key of its translation in each table.
export const aboutLines = {
  description: 'A keyboard-first two-panel file manager with an archive format of its own.',
  builtWith: 'Built with C++ and web technology; runs on Windows and Linux.',
  distributor: 'Distributed by Talvern.',
} as const;
