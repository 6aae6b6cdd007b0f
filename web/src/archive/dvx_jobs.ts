// Whole-archive work that needs no open archive: extracting every entry of a .dvx file, and creating a
// new one while its progress is polled. Both answer the texts of the items the core skipped.

import type { FsPath } from '../fs/vfs';
import { cancelTick, callDvx, sendWithoutWaiting, warningsOf, withExtractCancel, withTicks, type DesktopDrive, type DvxOutcome } from './dvx_calls';
import { withPassword, type OverwriteAnswer, type PasswordPrompt } from './dvx_fs';

const CREATE_TICK_MS = 200;

// One source of a new archive: a file or folder of a desktop drive.
export interface Src {
  drive: string;
  path: string[];
}

// The progress cells of the running archive job: bytes, phase (1 scanning, 2 compressing,
// 3 finishing) and files.
export interface DvxProgress {
  done: number;
  total: number;
  phase: number;
  filesDone: number;
  filesTotal: number;
}

export async function dvxExtractAll(
  host: DesktopDrive,
  arcPath: FsPath,
  target: DesktopDrive,
  targetPath: FsPath,
  overwrite: OverwriteAnswer,
  prompt: PasswordPrompt,
  cancelled?: () => boolean,
): Promise<string[]> {
  const location = { drive: host.drive, path: [...arcPath] };
  const extract = (password: string | null) => {
    const args = { ...location, password, dd: target.drive, dp: [...targetPath], names: null, strip: '', overwrite };
    return withExtractCancel(cancelled, () => callDvx<DvxOutcome>('dvx_extract', args));
  };
  return warningsOf((await withPassword(location, prompt, extract)).answer);
}

// Polls the progress cells while the core writes the archive, and once more when it is written; a
// poll that answers late is dropped, so the last figures the caller gets are the final ones.
export async function dvxCreate(
  target: DesktopDrive,
  arcPath: FsPath,
  sources: readonly Src[],
  level: number,
  password: string | null,
  onProgress: (progress: DvxProgress) => void,
  cancelled: () => boolean,
): Promise<string[]> {
  let running = true;
  const sendCancel = cancelTick(cancelled);
  const tick = () => {
    sendCancel();
    void sendWithoutWaiting<DvxProgress>('dvx_progress').then((progress) => {
      if (running && progress) onProgress(progress);
    });
  };
  const args = { drive: target.drive, path: [...arcPath], sources, level, password };
  try {
    const outcome = await withTicks(CREATE_TICK_MS, tick, () => callDvx<DvxOutcome>('dvx_create', args));
    running = false;
    // A job that ends between two polls still shows, and counts, everything it did.
    const last = await sendWithoutWaiting<DvxProgress>('dvx_progress');
    if (last) onProgress(last);
    return warningsOf(outcome);
  } finally {
    running = false;
  }
}
