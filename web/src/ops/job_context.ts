// What a long operation receives from the job that runs it, and what it answers. The engine's
// operations depend only on these types, never on the window that shows them.

import type { PauseSignal } from '../fs/core_op';
import type { FsEntry } from '../fs/vfs';
import type { ConflictChoice } from '../ui/file_exists';
import type { JobProgress } from '../ui/progress';

export type { ConflictChoice } from '../ui/file_exists';
export type { JobProgress } from '../ui/progress';

// The file about to be copied, as the file-exists question shows it.
export interface SourceRecord {
  name: string;
  isDir: boolean;
  size: number;
  mtime: number;
}

// Asks what to do with a taken target name; a closed question answers "cancel".
export type ConflictHandler = (name: string, source: SourceRecord, existing: FsEntry) => Promise<ConflictChoice>;

export interface JobContext {
  cancelled(): boolean;
  // Fires when the job is cancelled; absent where nobody can cancel at once.
  cancelSignal?: AbortSignal;
  // Follows the job's pause, for work that runs in the core; absent where nobody can pause.
  pauseSignal?: PauseSignal;
  progress(progress: JobProgress): void;
  conflict: ConflictHandler;
  // The pause point: a promise that resolves when the paused job goes on, nothing when it is not
  // paused. Absent in a modal run.
  wait?(): Promise<void> | undefined;
  // Replaces the current-item line. Absent in a modal run.
  status?(text: string): void;
}

// One operation's outcome: failures are lines of `errors` (already translated), never thrown.
export interface OpResult {
  done: number;
  skipped: number;
  errors: string[];
  cancelled: boolean;
}

export function newResult(): OpResult {
  return { done: 0, skipped: 0, errors: [], cancelled: false };
}
