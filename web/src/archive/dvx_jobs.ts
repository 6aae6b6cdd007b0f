// Whole-archive work that needs no open archive: extracting every entry of a .dvx file, and creating a
// new one while the core reports its progress. Both run as core operations that follow the job's cancel
// and pause, and answer the texts of the items the core skipped (an extraction also the files it wrote).

import { callFs } from '../fs/core_calls';
import { withCoreOp, type OpSteering } from '../fs/core_op';
import { Channel } from '../shell/bridge';
import { extractInCore, warningsOf, type CoreDestination, type CoreLocation, type DvxOutcome, type DvxProgress, type Extracted } from '../fs/dvx_calls';
import { withPassword, type OverwriteAnswer, type PasswordSource } from '../fs/dvx_fs';

// Every entry, or those `names` of the archive (as it names them); answers with the password that opened it.
export async function dvxExtractAll(
  archive: CoreLocation,
  destination: CoreDestination,
  overwrite: OverwriteAnswer,
  password: PasswordSource,
  steering: OpSteering = {},
  names: readonly string[] | null = null,
): Promise<{ password: string | null; answer: Extracted }> {
  const extract = (tried: string | null) => extractInCore({ ...archive, password: tried, ...destination, names, strip: '', overwrite }, steering);
  return withPassword(archive, password.ask, extract, password.known);
}

// The core sends the job's figures while it writes the archive, and its last ones before it answers. The sources
// are files or folders of a desktop drive.
export async function dvxCreate(
  archive: CoreLocation,
  sources: readonly CoreLocation[],
  level: number,
  password: string | null,
  onProgress: (progress: DvxProgress) => void,
  steering: OpSteering,
): Promise<string[]> {
  const progress = new Channel<DvxProgress>(onProgress);
  const args = { ...archive, sources, level, password, progress };
  return warningsOf(await withCoreOp(steering, (op) => callFs<DvxOutcome>('dvx_create', { ...args, op }, { secret: true })));
}
