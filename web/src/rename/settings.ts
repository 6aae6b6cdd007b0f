// What the multi-rename tool works with: its settings (kept as the last ones used and as named
// presets), the files it is given, and the rows of its plan.

export type CaseMode = 'unchanged' | 'lower' | 'upper' | 'first' | 'words';

export interface RenameSettings {
  mask: string;
  extMask: string;
  search: string;
  replace: string;
  caseSensitive: boolean;
  once: boolean;
  inExt: boolean;
  regex: boolean;
  caseMode: CaseMode;
  start: number;
  step: number;
  digits: number;
}

export const renameDefaults: Readonly<RenameSettings> = {
  mask: '[N]',
  extMask: '[E]',
  search: '',
  replace: '',
  caseSensitive: false,
  once: false,
  inExt: false,
  regex: false,
  caseMode: 'unchanged',
  start: 1,
  step: 1,
  digits: 1,
};

// Stored settings may come from an older page or be damaged: only known keys of the right type count.
export function withDefaults(stored: unknown): RenameSettings {
  const settings: RenameSettings = { ...renameDefaults };
  if (typeof stored !== 'object' || stored === null) return settings;
  const source = stored as Record<string, unknown>;
  const target = settings as unknown as Record<string, unknown>;
  for (const key of Object.keys(renameDefaults)) {
    if (typeof source[key] === typeof target[key]) target[key] = source[key];
  }
  return settings;
}

export interface RenameEntry {
  name: string;
  isDir: boolean;
  size: number;
  mtime: number;
}

export interface RenamePair {
  from: string;
  to: string;
}

// `error` is absent when the new name can be used.
export interface PlanRow {
  from: string;
  to: string;
  error?: string;
}
