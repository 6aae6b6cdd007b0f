// A .dvx archive on a desktop drive opened as a read-only folder. The tree is read once, when the
// archive is opened; every read asks the core again, which reads the archive from its start. The
// password that opened the archive lives only in this object and goes with every later command.

import { callFs } from './core_calls';
import { withCoreOp, type OpSteering } from './core_op';
import { checkHeld } from './page_limits';
import { lastName, type FsEntry, type FsPath, type Vfs } from './vfs';
import { Channel } from '../shell/bridge';
import { CoreFailure, coreFailure } from '../shell/core_failure';
import { CancelError } from '../ui/errors';
import { translateText } from '../ui/translate';
import { destinationOn, driveLocation, extractInCore, isPasswordError, type DesktopDrive, type DvxProgress, type Extracted } from './dvx_calls';
import { buildTree, findNode, pickNames, type ArchiveIndex, type DvxNode } from './dvx_tree';

// Answers the typed password, or null when the user closed the question. `retry` is true once a
// password was refused.
export type PasswordPrompt = (retry: boolean) => Promise<string | null>;

// The job an opening's listing runs in: its cancel and pause reach the core, which may take long to make the
// key of an encrypted archive (its header may ask for a GiB over 64 passes) and then reads the whole archive.
export interface ListingJob extends OpSteering {
  // the core's figures: bytes of the archive read, and the phase MAKING_KEY while it makes the key
  progress?(figures: DvxProgress): void;
}

// How the panel opens an archive: the job its listings run in, and the signal that the panel went elsewhere,
// which stops the opening and asks no further question for a place no longer shown.
export interface OpeningSteps {
  listing?: <T>(work: (job: ListingJob) => Promise<T>) => Promise<T>;
  left?: AbortSignal;
}

// What an extraction does with a file that exists already; dvx_extract takes the text as it is.
export type OverwriteAnswer = 'rename' | 'overwrite' | 'skip';

export const READ_ONLY_TEXT = '.dvx archives are read-only here: extract with F5 or Alt+F9, create new ones with Alt+F5.';

// Where an archive's password comes from: first the one it was opened with, while a panel holds it
// open (null: none), then the user.
export interface PasswordSource {
  known: string | null;
  ask: PasswordPrompt;
}

export async function askForPassword(prompt: PasswordPrompt, retry: boolean): Promise<string> {
  const password = await prompt(retry);
  if (password === null) throw new CancelError();
  return password;
}

// A known password is tried first. Otherwise the first password is asked only of an encrypted archive;
// a refused one is asked again, as often as the user tries. The prompt's cancel ends the call.
export async function withPassword<T>(
  location: { drive: string; path: FsPath; mount?: string },
  prompt: PasswordPrompt,
  call: (password: string | null) => Promise<T>,
  known: string | null = null,
): Promise<{ password: string | null; answer: T }> {
  let password = known;
  if (password === null && (await callFs<boolean>('dvx_encrypted', location))) password = await askForPassword(prompt, false);
  // a known password that no longer opens the archive (it was packed again) is no mistake of the user's
  let typed = known === null;
  for (;;) {
    try {
      return { password, answer: await call(password) };
    } catch (error) {
      if (!isPasswordError(error)) throw error;
      password = await askForPassword(prompt, typed);
      typed = true;
    }
  }
}

// Fires when either fires.
function eitherSignal(first: AbortSignal | undefined, second: AbortSignal | undefined): AbortSignal | undefined {
  if (!first || !second) return first ?? second;
  const both = new AbortController();
  for (const signal of [first, second]) {
    if (signal.aborted) both.abort();
    else signal.addEventListener('abort', () => both.abort(), { once: true });
  }
  return both.signal;
}

// One listing of the archive as a core operation of the job; the panel leaving stops it as the job's cancel does.
function listIndex(location: object, password: string | null, job: ListingJob, left: AbortSignal | undefined): Promise<unknown> {
  const progress = new Channel<DvxProgress>((figures) => job.progress?.(figures));
  const steering = { cancelSignal: eitherSignal(job.cancelSignal, left), pauseSignal: job.pauseSignal };
  return withCoreOp(steering, (op) => callFs('dvx_index', { ...location, password, op, progress }, { secret: true }));
}

// An index the page cannot take (an answer its transport could not carry or read) fails as an answer that
// could not be read, never by the script's own words about it.
function listedIndex(answer: unknown): ArchiveIndex {
  const entries = (answer as Partial<ArchiveIndex> | null)?.entries;
  if (!Array.isArray(entries)) throw coreFailure('brokenReply');
  return answer as ArchiveIndex;
}

function unreadIndex(error: unknown): never {
  throw error instanceof CoreFailure ? error : coreFailure('brokenReply');
}

export class DvxFs implements Vfs {
  readonly id: string;
  readonly root: DvxNode;

  constructor(
    readonly label: string,
    readonly host: DesktopDrive & Vfs,
    readonly arcPath: readonly string[],
    readonly password: string | null,
    readonly index: ArchiveIndex,
  ) {
    this.id = `dvx:${host.drive}:${arcPath.join('/')}`;
    this.root = buildTree(index.entries);
  }

  static async open(host: DesktopDrive & Vfs, arcPath: FsPath, prompt: PasswordPrompt, steps: OpeningSteps = {}): Promise<DvxFs> {
    const location = driveLocation(host, arcPath);
    const { left } = steps;
    const runListing = steps.listing ?? ((work) => work({}));
    const ask: PasswordPrompt = async (retry) => {
      if (left?.aborted) throw new CancelError();
      const typed = await prompt(retry);
      if (left?.aborted) throw new CancelError();
      return typed;
    };
    const { password, answer } = await withPassword(location, ask, (tried) =>
      runListing((job) => listIndex(location, tried, job, left)).then(listedIndex, unreadIndex),
    );
    return new DvxFs(lastName(arcPath), host, [...arcPath], password, answer);
  }

  get container(): { vfs: Vfs; path: FsPath } {
    return { vfs: this.host, path: this.arcPath };
  }

  node(path: FsPath): DvxNode | null {
    return findNode(this.root, path);
  }

  async list(path: FsPath): Promise<FsEntry[]> {
    const kids = this.node(path)?.kids;
    if (!kids) throw new Error(translateText('Folder not found in archive'));
    return [...kids.values()].map((kid) => ({ ...kid.entry }));
  }

  async stat(path: FsPath): Promise<FsEntry | null> {
    const node = this.node(path);
    return node ? { ...node.entry } : null;
  }

  q(): { drive: string; path: string[]; mount?: string; password: string | null } {
    return { ...driveLocation(this.host, this.arcPath), password: this.password };
  }

  async read(path: FsPath): Promise<File> {
    const entry = this.node(path)?.entry;
    if (!entry || entry.isDir) throw new Error(translateText('File not found in archive'));
    checkHeld(entry.name, entry.size);
    const bytes = await callFs<Uint8Array>('dvx_read', { ...this.q(), name: path.join('/'), limit: entry.size }, { bulk: true, secret: true });
    return new File([bytes as BlobPart], entry.name, { lastModified: entry.mtime || Date.now() });
  }

  // The core finds the name itself, so a missing one fails there.
  async readHead(path: FsPath, limit: number): Promise<Uint8Array> {
    const size = this.node(path)?.entry.size;
    checkHeld(lastName(path), size === undefined ? limit : Math.min(size, limit));
    return callFs<Uint8Array>('dvx_read', { ...this.q(), name: path.join('/'), limit }, { bulk: true, secret: true });
  }

  readOnly(): never {
    throw new Error(translateText(READ_ONLY_TEXT));
  }

  async write(): Promise<void> {
    this.readOnly();
  }

  async mkdir(): Promise<void> {
    this.readOnly();
  }

  async remove(): Promise<void> {
    this.readOnly();
  }

  pick(folder: FsPath, items: readonly string[]): string[] {
    return pickNames(this.root, folder, items);
  }

  // Extracts the items of a folder of the archive (null: the whole archive) into a folder of a desktop
  // drive, following the job's cancel and pause.
  extractTo(
    folder: FsPath,
    items: readonly string[] | null,
    target: DesktopDrive,
    targetPath: FsPath,
    overwrite: OverwriteAnswer,
    steering: OpSteering = {},
  ): Promise<Extracted> {
    const names = items === null ? null : this.pick(folder, items);
    const strip = items !== null && folder.length > 0 ? folder.join('/') + '/' : '';
    return extractInCore({ ...this.q(), ...destinationOn(target, targetPath), names, strip, overwrite }, steering);
  }

  // Whether this is the archive at that place of a desktop drive.
  isAt(drive: string, arcPath: FsPath): boolean {
    return this.host.drive === drive && this.arcPath.length === arcPath.length && this.arcPath.every((name, i) => name === arcPath[i]);
  }
}
