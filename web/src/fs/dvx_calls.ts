// The page's side of the dvx_ commands: the password test, the figures of a running archive job, and
// what an extraction answers.

import { callFs } from './core_calls';
import { withCoreOp, type OpSteering } from './core_op';
import { Channel } from '../shell/bridge';
import { CoreFailure, coreFailure, failureOf } from '../shell/core_failure';
import { errorText } from '../ui/errors';

// A desktop drive that can hold an archive: the core names it by its drive id, and knows it by the identity of
// the mount the page listed on that letter.
export interface DesktopDrive {
  readonly native: true;
  readonly drive: string;
  readonly mount?: string;
}

// A place on a desktop drive as the core's commands take it: with the drive's identity, the core refuses the
// letter once it stands for another disk.
export function driveLocation(drive: DesktopDrive, path: readonly string[]): { drive: string; path: string[]; mount?: string } {
  return { drive: drive.drive, path: [...path], mount: drive.mount };
}

// A place on a desktop drive as the core's commands take it, with, for a place in a folder a panel listed, the
// length of that folder's path (`root`) and the identity the panel listed it with (`listed`): the core refuses
// the place once another folder, another disk's, stands at that path.
export interface CoreLocation {
  drive: string;
  path: string[];
  mount?: string;
  root?: number;
  listed?: string;
}

// `name` in the folder `folder` of a drive, as a panel listed the folder (its identity, where the panel has one).
export function inListedFolder(drive: DesktopDrive, folder: readonly string[], name: string, listed: string | undefined): CoreLocation {
  const location = driveLocation(drive, [...folder, name]);
  return listed === undefined ? location : { ...location, root: folder.length, listed };
}

// The same for a destination (`dd`, `dp`, `dm`, and `dr`, `dl` for the root and the listed folder).
export interface CoreDestination {
  dd: string;
  dp: string[];
  dm?: string;
  dr?: number;
  dl?: string;
}

export function destinationOn(drive: DesktopDrive, path: readonly string[]): CoreDestination {
  return { dd: drive.drive, dp: [...path], dm: drive.mount };
}

// `below` the folder `folder` of a drive (nothing: the folder itself), as a panel listed the folder.
export function destinationInListed(drive: DesktopDrive, folder: readonly string[], below: readonly string[], listed: string | undefined): CoreDestination {
  const destination = destinationOn(drive, [...folder, ...below]);
  return listed === undefined ? destination : { ...destination, dr: folder.length, dl: listed };
}

export function isDesktopDrive<V extends object>(vfs: V): vfs is V & DesktopDrive {
  const candidate = vfs as Partial<DesktopDrive>;
  return candidate.native === true && typeof candidate.drive === 'string';
}

// What dvx_create and dvx_extract answer: null, or the failure of each item they skipped.
export type DvxOutcome = { warnings?: unknown[] } | null;

// The problems of the job, one per item skipped, in the user's language.
export function warningsOf(outcome: DvxOutcome): string[] {
  return (outcome?.warnings ?? []).map((warning) => errorText(failureOf(warning) ?? coreFailure('brokenReply')));
}

// A password that is missing or does not open the archive: the page asks for it (again).
export function isPasswordError(error: unknown): boolean {
  return error instanceof CoreFailure && (error.kind === 'passwordNeeded' || error.kind === 'wrongPassword');
}

// The figures of a running archive job: bytes, phase (1 scanning, 2 compressing, 3 finishing, MAKING_KEY) and
// files (while extracting: the files written so far).
// The phase while the core makes the key of an encrypted archive it opens: a header may ask for a minute of it.
export const MAKING_KEY = 4;

export interface DvxProgress {
  done: number;
  total: number;
  phase: number;
  filesDone: number;
  filesTotal: number;
}

// What an extraction answers: the problems of the items the core skipped, how many files it wrote, and the
// entries it left out because their names were taken (when asked to skip those), by their names in the archive.
export interface Extracted {
  warnings: string[];
  files: number;
  taken: string[];
}

// The entries left out as taken are no problem: the page asks about them.
function extractedOutcome(outcome: DvxOutcome, files: number): Extracted {
  const extracted: Extracted = { warnings: [], files, taken: [] };
  for (const warning of outcome?.warnings ?? []) {
    const failure = failureOf(warning) ?? coreFailure('brokenReply');
    if (failure.kind === 'existsSkipped' && typeof failure.params.name === 'string') extracted.taken.push(failure.params.name);
    else extracted.warnings.push(errorText(failure));
  }
  return extracted;
}

// Runs dvx_extract as a core operation that follows the job's cancel and pause. The core sends its
// last figures before it answers, so the count is complete when the call settles. Files written mean the
// password opened the archive: a password refusal after them is damage, and asking again would only
// unpack the same files a second time.
export async function extractInCore(args: object, steering: OpSteering): Promise<Extracted> {
  let files = 0;
  const progress = new Channel<DvxProgress>((figures) => (files = figures.filesDone));
  try {
    const outcome = await withCoreOp(steering, (op) => callFs<DvxOutcome>('dvx_extract', { ...args, op, progress }, { secret: true }));
    return extractedOutcome(outcome, files);
  } catch (error) {
    throw isPasswordError(error) && files > 0 ? coreFailure('archiveDamaged') : error;
  }
}
