// Small steps that every file operation shares: a cancel only marks the result, and the closing
// flush of a file system that keeps changes pending (a zip opened as a folder).

import type { Vfs } from '../fs/vfs';
import { errorText, isCancel } from '../ui/errors';
import { translateText } from '../ui/translate';
import type { OpResult } from './job_context';

// A cancel only marks the result; anything else becomes one line of it.
export function recordFailure(result: OpResult, error: unknown, prefix = ''): void {
  if (isCancel(error)) result.cancelled = true;
  else result.errors.push(prefix + errorText(error));
}

// How a flush is steered by its job: a cancel drops what was pending; `progress` hears its bytes.
export interface FlushControl {
  cancelled?: () => boolean;
  progress?: (bytesDone: number, bytesTotal: number) => void;
}

// true when the file system has nothing pending any more.
export async function flushInto(result: OpResult, vfs: Vfs, control: FlushControl = {}): Promise<boolean> {
  if (!vfs.flush) return true;
  try {
    await vfs.flush(control.cancelled, control.progress);
    return true;
  } catch (error) {
    if (isCancel(error)) result.cancelled = true;
    else result.errors.push(savingFailed(error));
    return false;
  }
}

export function savingFailed(error: unknown): string {
  return translateText('Saving archive failed: {err}', { err: errorText(error) });
}
