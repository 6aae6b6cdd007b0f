// Renames within one folder in two phases: every file first goes to a temporary name, then to its new
// one, so names may be swapped or shifted among the files (1→2, 2→3). Cancel is honoured between files of
// both phases; whatever reached a temporary name always ends under its new or old name (a cancel in the
// first phase lets the files it staged take their new names, one in the second puts the rest back).
// A file system that keeps changes pending (a zip) takes every move of the run in memory and is written
// once, at the end: a cancel at any moment before the new zip takes the old one's place leaves the file as it
// was, every name as it was.

import type { FolderLoc, Vfs } from '../fs/vfs';
import { copyItems } from '../ops/copy_items';
import type { ConflictHandler, JobContext } from '../ops/job_context';
import { savingFailed } from '../ops/op_steps';
import { isCancel } from '../ui/errors';
import { pacedYield } from '../ui/timers';
import { translateText } from '../ui/translate';
import type { RenamePair } from './settings';

// What a run did: the pairs really renamed (never guessed back from the error texts, which cannot be
// split reliably when a name holds a colon), their count, one text per failed file, and whether it was
// cancelled.
export interface RenameOutcome {
  done: number;
  errors: string[];
  renamed: RenamePair[];
  cancelled: boolean;
}

const TEMP_PREFIX = '.tbrx-ren-';

// Moves one item within the folder; null on success, else the reason.
async function moveWithin(loc: FolderLoc, from: string, to: string, conflict: ConflictHandler): Promise<string | null> {
  // the item is whole or not moved at all: a cancel inside it would leave half a copy behind
  const inner: JobContext = { cancelled: () => false, progress: () => {}, conflict };
  const result = await copyItems(loc, [from], loc, inner, { move: true, rename: to });
  if (result.errors.length > 0) return result.errors[0];
  return result.done > 0 ? null : translateText('not renamed');
}

// A temporary name that nothing in the folder holds: an existing item is never written over.
function freeTempName(taken: Set<string>, stamp: string, p: number): string {
  const base = `${TEMP_PREFIX}${stamp}-${p}`;
  let candidate = base;
  for (let n = 1; taken.has(candidate); n++) candidate = `${base}-${n}`;
  taken.add(candidate);
  return candidate;
}

// The file system as the moves of one run see it: its pending changes are not written after each move.
function withoutFlush(vfs: Vfs): Vfs {
  return new Proxy(vfs, {
    get(target, key) {
      if (key === 'flush') return undefined;
      const value: unknown = Reflect.get(target, key, target);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });
}

export async function renameInFolder(loc: FolderLoc, pairs: readonly RenamePair[], job: JobContext): Promise<RenameOutcome> {
  if (!loc.vfs.flush) return renameTwice(loc, pairs, job);
  const outcome = await renameTwice({ vfs: withoutFlush(loc.vfs), path: loc.path }, pairs, job);
  // a cancel that came during the moves drops them with the write
  try {
    await loc.vfs.flush(job.cancelled);
    return outcome;
  } catch (error) {
    // nothing of the run reached the file: it shows what is on disk again
    const cancelled = isCancel(error);
    return { done: 0, renamed: [], errors: cancelled ? [] : [savingFailed(error)], cancelled };
  }
}

async function renameTwice(loc: FolderLoc, pairs: readonly RenamePair[], job: JobContext): Promise<RenameOutcome> {
  const outcome: RenameOutcome = { done: 0, errors: [], renamed: [], cancelled: false };
  const stamp = Date.now().toString(36);
  const k = pairs.length;
  const staged: { pair: RenamePair; temp: string }[] = [];
  // moves inside a zip take no round trip: without a yield between them, many would hold the page up
  const breathe = pacedYield();
  // one listing instead of a question per file; the move itself still refuses a name taken meanwhile
  const taken = new Set((await loc.vfs.list(loc.path)).map((entry) => entry.name));
  for (const [p, pair] of pairs.entries()) {
    await breathe();
    if (job.cancelled()) break;
    job.progress({ file: pair.from, done: p, total: 2 * k, bytesDone: 0, bytesTotal: 0 });
    const temp = freeTempName(taken, stamp, p);
    // a temporary name taken since the listing is never written over
    const problem = await moveWithin(loc, pair.from, temp, async () => 'skip');
    if (problem === null) staged.push({ pair, temp });
    else outcome.errors.push(`${pair.from}: ${problem}`);
  }
  // a cancel in the first phase lets what it staged finish; one in the second stops it
  const stagingCancelled = job.cancelled();
  outcome.cancelled = stagingCancelled;
  for (const [q, { pair, temp }] of staged.entries()) {
    await breathe();
    if (!stagingCancelled && job.cancelled()) {
      outcome.cancelled = true;
      await putBack(loc, staged.slice(q), job, outcome);
      break;
    }
    job.progress({ file: pair.to, done: k + q, total: 2 * k, bytesDone: 0, bytesTotal: 0 });
    const problem = await moveWithin(loc, temp, pair.to, job.conflict);
    if (problem === null) {
      outcome.done++;
      outcome.renamed.push(pair);
      continue;
    }
    outcome.errors.push(`${pair.from}: ${problem}`);
    const back = await moveWithin(loc, temp, pair.from, job.conflict);
    if (back !== null) outcome.errors.push(`${temp}: ${back}`);
  }
  return outcome;
}

// After a cancel, what waits under a temporary name goes back to its old name.
async function putBack(loc: FolderLoc, rest: readonly { pair: RenamePair; temp: string }[], job: JobContext, outcome: RenameOutcome): Promise<void> {
  for (const { pair, temp } of rest) {
    const back = await moveWithin(loc, temp, pair.from, job.conflict);
    if (back !== null) outcome.errors.push(`${temp}: ${back}`);
  }
}
