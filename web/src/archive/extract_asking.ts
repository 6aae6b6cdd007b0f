// Extracting into a folder that may hold some of the names already: what lands on a free name is written at once,
// and only when names were taken is the user asked, once for all of them, which are then extracted again as
// answered (both kept, overwritten) or left (skipped). Without asking, both are kept.

import type { Extracted } from '../fs/dvx_calls';
import type { OverwriteAnswer } from '../fs/dvx_fs';
import { CancelError } from '../ui/errors';
import { askOverwrite } from './archive_questions';

// One extraction: every entry (null), or those the archive names so.
export type ExtractRun = (overwrite: OverwriteAnswer, names: readonly string[] | null) => Promise<Extracted>;

export interface ExtractedAsked {
  warnings: string[];
  files: number;
  skipped: number; // entries whose taken names the user chose to leave
}

export async function extractAsking(run: ExtractRun, ask: boolean): Promise<ExtractedAsked> {
  const first = await run(ask ? 'skip' : 'rename', null);
  // kept both, a name is taken only when another program took it meanwhile
  if (!ask || first.taken.length === 0) return { warnings: first.warnings, files: first.files, skipped: first.taken.length };
  const answer = await askOverwrite();
  if (answer === null) throw new CancelError();
  if (answer === 'skip') return { warnings: first.warnings, files: first.files, skipped: first.taken.length };
  const again = await run(answer, first.taken);
  return { warnings: [...first.warnings, ...again.warnings], files: first.files + again.files, skipped: again.taken.length };
}
