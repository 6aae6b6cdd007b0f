// The plan of a multi-rename run: each file's new name (mask, then search and replace, then case), and
// for each row the first reason the name cannot be used. Names are compared without regard to case.

import { translateText } from '../ui/translate';
import { convertCase } from './letter_case';
import { lowerCase } from './locale_case';
import { compileMask, maskInput, splitNameExt } from './mask';
import { makeReplacer } from './search_replace';
import type { PlanRow, RenameEntry, RenameSettings } from './settings';

export type NameBuilder = (entry: RenameEntry, index: number) => string;

// Masks and search compiled once; the answer builds the new name of one file.
export function nameBuilder(settings: RenameSettings, folder: string): NameBuilder {
  const nameMask = compileMask(settings.mask, settings, folder);
  const extMask = compileMask(settings.extMask, settings, folder);
  const replace = makeReplacer(settings);
  const mode = settings.caseMode;
  const wholeCase = mode === 'lower' || mode === 'upper';
  return (entry, index) => {
    const input = maskInput(entry, index);
    let name = nameMask(input);
    let ext = entry.isDir ? '' : extMask(input);
    if (settings.inExt && ext !== '') [name, ext] = splitNameExt(replace(`${name}.${ext}`), false);
    else name = replace(name);
    name = convertCase(name, mode);
    if (wholeCase) ext = convertCase(ext, mode);
    return (ext === '' ? name : `${name}.${ext}`).trim();
  };
}

export function newNameOf(entry: RenameEntry, index: number, settings: RenameSettings, folder: string): string {
  return nameBuilder(settings, folder)(entry, index);
}

// Inside a zip a name must also travel to Windows; elsewhere the page's own rule for every new name.
export type NameRules = 'zip' | 'linux';

const FORBIDDEN: Record<NameRules, RegExp> = {
  zip: /[\\/:*?"<>|\u0000-\u001f]/,
  linux: /[/\\\u0000]/,
};

const FORBIDDEN_TEXT: Record<NameRules, string> = {
  zip: 'Names cannot contain \\ / : * ? " < > |',
  linux: 'Names cannot contain / or \\.',
};

function nameProblem(name: string, rules: NameRules): string | null {
  if (name === '' || name === '.' || name === '..' || name.endsWith('.') || name.endsWith(' ')) return 'Invalid name.';
  if (FORBIDDEN[rules].test(name)) return FORBIDDEN_TEXT[rules];
  return null;
}

export function planRenames(
  entries: readonly RenameEntry[],
  settings: RenameSettings,
  allNames: readonly string[],
  folder: string,
  rules: NameRules = 'linux',
): PlanRow[] {
  const build = nameBuilder(settings, folder);
  const rows: PlanRow[] = entries.map((entry, index) => ({ from: entry.name, to: build(entry, index) }));
  const renamed = new Set(entries.map((entry) => entry.name));
  const others = new Set(allNames.filter((name) => !renamed.has(name)).map(lowerCase));
  const uses = new Map<string, number>();
  const keys = rows.map((row) => lowerCase(row.to));
  for (const key of keys) uses.set(key, (uses.get(key) ?? 0) + 1);
  rows.forEach((row, i) => {
    const problem =
      nameProblem(row.to, rules) ??
      ((uses.get(keys[i]) ?? 0) > 1 ? 'Two files would get this name.' : others.has(keys[i]) ? 'Another file already has this name.' : null);
    if (problem) row.error = translateText(problem);
  });
  return rows;
}
