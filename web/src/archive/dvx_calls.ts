// The page's side of the dvx_ commands: the password test and the items a job skipped.

import { CoreFailure } from '../shell/core_failure';

// A desktop drive that can hold an archive: the core names it by its drive id.
export interface DesktopDrive {
  readonly native: true;
  readonly drive: string;
}

export function isDesktopDrive<V extends object>(vfs: V): vfs is V & DesktopDrive {
  const candidate = vfs as Partial<DesktopDrive>;
  return candidate.native === true && typeof candidate.drive === 'string';
}

// What dvx_create and dvx_extract answer: null, or the texts of the items they skipped.
export type DvxOutcome = { warnings?: string[] } | null;

export function warningsOf(outcome: DvxOutcome): string[] {
  return outcome?.warnings ?? [];
}

// A password that is missing or does not open the archive: the page asks for it (again).
export function isPasswordError(error: unknown): boolean {
  return error instanceof CoreFailure && (error.kind === 'passwordNeeded' || error.kind === 'wrongPassword');
}
