// The page's side of the dvx_ commands: the conversion of the core's rejections, the password test and
// the items a job skipped.

import { callFs } from '../fs/core_calls';
import { CancelError } from '../ui/errors';

const PASSWORD_PREFIX = 'DVX_PASSWORD:';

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

// Archive jobs end a cancel with "Cancelled.", file commands with "Cancelled": both are the user's.
export async function callDvx<T>(command: string, args?: unknown): Promise<T> {
  try {
    return await callFs<T>(command, args);
  } catch (error) {
    if (error instanceof Error && error.message === 'Cancelled.') throw new CancelError();
    throw error;
  }
}

export function isPasswordError(error: unknown): boolean {
  return error instanceof Error && error.message.startsWith(PASSWORD_PREFIX);
}
