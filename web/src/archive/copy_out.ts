// F5 out of a .dvx archive open in the panel: the core extracts the items straight into a folder of a
// desktop drive. A move is refused; every other copy out (to a zip or a browser drive, or under a new
// name) is the file engine's, which reads the archive's files one by one.

import type { WorkContext } from '../ops/work_context';
import { newResult, type JobContext, type OpResult } from '../ops/job_context';
import { unmarkTaken, type TakenPlace } from '../ops/place';
import { translateText } from '../ui/translate';
import { askOverwrite } from './archive_questions';
import { DvxFs, READ_ONLY_TEXT, type OverwriteAnswer } from '../fs/dvx_fs';
import { runQueuedInto } from './dvx_queue';
import { driveFolderOf, type DriveFolder } from './panel_drive';

async function extractItems(job: JobContext, dvx: DvxFs, folder: string[], names: readonly string[], to: DriveFolder, overwrite: OverwriteAnswer): Promise<OpResult> {
  const result = newResult();
  job.progress({ file: names.join(', '), done: 0, total: names.length, bytesDone: 0, bytesTotal: 0 });
  let skipped = 0;
  const extract = async () => {
    const { warnings, taken } = await dvx.extractTo(folder, names, to.drive, to.path, overwrite, job);
    skipped = taken.length;
    return warnings;
  };
  if (await runQueuedInto(result, job, extract)) {
    result.done = names.length;
    result.skipped = skipped;
  }
  return result;
}

// One question for all the items, and only when one of them is in the way.
async function overwriteAnswer(to: DriveFolder, names: readonly string[]): Promise<OverwriteAnswer | null> {
  const found = await Promise.all(names.map((name) => to.drive.stat([...to.path, name])));
  return found.some((entry) => entry !== null) ? askOverwrite() : 'rename';
}

// True when the command was handled here; false leaves it to the file engine.
export async function copyOutOfDvx(ctx: WorkContext, source: TakenPlace, target: TakenPlace, move: boolean, rename: string | undefined): Promise<boolean> {
  const dvx = source.loc.vfs;
  if (!(dvx instanceof DvxFs)) return false;
  if (move) {
    ctx.toast(translateText(READ_ONLY_TEXT), 'error');
    return true;
  }
  const to = driveFolderOf(target.frames);
  if (!to || rename !== undefined) return false;
  const { names } = source;
  const overwrite = await overwriteAnswer(to, names);
  if (!overwrite) return true;
  const folder = source.loc.path;
  unmarkTaken(source);
  const result = await ctx.ops.runOp('Copying', (job) => extractItems(job, dvx, folder, names, to, overwrite), { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report('Copy', result);
  return true;
}
