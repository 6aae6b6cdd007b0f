// Calls the core refused because their drive letter now stands for another disk than the one the page listed, or
// a folder the page listed on it for another folder ("driveChanged"), or for no drive at all ("noDrive"): whoever
// shows that drive (the panels) hears which letter, which listed drives and which listed folders the call named,
// and lists anew.

import type { InvokeOptions } from '../shell/bridge_types';
import { CoreFailure } from '../shell/core_failure';

export interface NamedPlaces {
  mounts: readonly string[]; // the identities of the drives the call named on the letter
  folders: readonly string[]; // the identities of the folders it named there, as panels listed them
}

export type DriveChangeListener = (letter: string, named: NamedPlaces) => void;

const listeners = new Set<DriveChangeListener>();

// Answers how to stop listening.
export function onDriveChanged(listener: DriveChangeListener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// The argument keys of a location's letter, of the drive's identity and of the listed folder's identity.
const LOCATION_KEYS: readonly (readonly [string, string, string])[] = [
  ['drive', 'mount', 'listed'],
  ['fd', 'fm', 'fl'],
  ['td', 'tm', 'tl'],
  ['dd', 'dm', 'dl'],
];

type Members = Readonly<Record<string, unknown>>;

function isMembers(value: unknown): value is Members {
  return typeof value === 'object' && value !== null && !(value instanceof Uint8Array) && !(value instanceof Blob);
}

// The locations of a call: its arguments, a new archive's sources, and a write piece's header.
function locationsOf(args: unknown, options?: InvokeOptions): Members[] {
  const found: Members[] = [];
  if (isMembers(args)) {
    found.push(args);
    if (Array.isArray(args.sources)) found.push(...args.sources.filter(isMembers));
  }
  const header = options?.headers?.['x-tbrx'];
  if (header !== undefined) {
    try {
      const parsed: unknown = JSON.parse(decodeURIComponent(header));
      if (isMembers(parsed)) found.push(parsed);
    } catch {
      // a header the page did not make names no drive
    }
  }
  return found;
}

// The identities a call sent with `letter`.
function placesNamed(letter: string, args: unknown, options?: InvokeOptions): NamedPlaces {
  const mounts: string[] = [];
  const folders: string[] = [];
  for (const location of locationsOf(args, options)) {
    for (const [driveKey, mountKey, listedKey] of LOCATION_KEYS) {
      const drive = location[driveKey];
      if (typeof drive !== 'string' || drive.toUpperCase() !== letter) continue;
      const mount = location[mountKey];
      const listed = location[listedKey];
      if (typeof mount === 'string') mounts.push(mount);
      if (typeof listed === 'string') folders.push(listed);
    }
  }
  return { mounts, folders };
}

// Tells the listeners when `error` is the core's refusal of a drive that changed or went away under the call.
export function noteDriveChange(error: unknown, args: unknown, options?: InvokeOptions): void {
  if (!(error instanceof CoreFailure) || (error.kind !== 'driveChanged' && error.kind !== 'noDrive')) return;
  if (typeof error.params.drive !== 'string') return;
  const letter = error.params.drive;
  const named = placesNamed(letter, args, options);
  for (const listener of listeners) listener(letter, named);
}
