// The items a command's words name, sorted into those it can act on and the problems of the others, and
// the work done on them folder by folder, as one job with one report.

import { pathKey } from '../fs/names';
import type { FolderLoc } from '../fs/vfs';
import { newResult, type OpResult } from '../ops/job_context';
import type { PanelView } from '../panels/panel_view';
import { nameOf, parentOf, type Operand } from './operands';
import { fileNotFound } from './usage';

export interface FoundItems {
  items: Operand[];
  // each names its item
  problems: string[];
  // how many of the problems are items that are not there
  missing: number;
}

// Why an item cannot be acted on, or null when it can; `missing` for one that is not there.
export type ItemCheck = (operand: Operand) => Promise<string | null | 'missing'>;

export function problemOf(operand: Operand, text: string): string {
  return `${operand.text}: ${text}`;
}

// Each item once, in the order named; with `missingIsFine` an item that is not there is no problem (rm -f).
export async function sortOut(operands: readonly Operand[], check: ItemCheck, missingIsFine = false): Promise<FoundItems> {
  const found: FoundItems = { items: [], problems: [], missing: 0 };
  const seen = new Set<string>();
  for (const operand of operands) {
    const problem = await check(operand);
    if (problem === 'missing' && missingIsFine) continue;
    if (problem === 'missing') {
      found.missing++;
      found.problems.push(problemOf(operand, fileNotFound().message));
    } else if (problem !== null) {
      found.problems.push(problem);
    } else {
      const key = operand.vfs.id + pathKey(operand.path);
      if (!seen.has(key)) found.items.push(operand);
      seen.add(key);
    }
  }
  return found;
}

// With nothing to act on, the problems are the command's error; only missing items give the one short text.
export function throwWithoutItems(found: FoundItems): void {
  if (found.items.length > 0) return;
  if (found.missing === found.problems.length) throw fileNotFound();
  throw new Error(found.problems.join('\n'));
}

interface FolderItems {
  loc: FolderLoc;
  names: string[];
}

function byFolder(panel: PanelView, items: readonly Operand[]): FolderItems[] {
  const groups = new Map<string, FolderItems>();
  for (const item of items) {
    const loc = parentOf(panel, item);
    const key = loc.vfs.id + pathKey(loc.path);
    const group = groups.get(key) ?? { loc, names: [] };
    group.names.push(nameOf(item));
    groups.set(key, group);
  }
  return [...groups.values()];
}

// The work on each folder's items in turn, until one is cancelled; the problems found before come first in
// the result.
export async function eachFolder(
  panel: PanelView,
  found: FoundItems,
  work: (loc: FolderLoc, names: string[]) => Promise<OpResult>,
): Promise<OpResult> {
  const total = newResult();
  total.errors.push(...found.problems);
  for (const { loc, names } of byFolder(panel, found.items)) {
    const result = await work(loc, names);
    total.done += result.done;
    total.skipped += result.skipped;
    total.errors.push(...result.errors);
    total.cancelled = result.cancelled;
    if (result.cancelled) break;
  }
  return total;
}
