// Deleting top-level items of one folder, to the recycle bin where the file system offers it.

import type { FolderLoc, RemoveOptions } from '../fs/vfs';
import { CancelError, isCancel } from '../ui/errors';
import { newResult, type JobContext, type OpResult } from './job_context';
import { flushInto, recordFailure } from './op_steps';

export async function deleteItems(loc: FolderLoc, names: readonly string[], ctx: JobContext, options: RemoveOptions = {}): Promise<OpResult> {
  const result = newResult();
  try {
    for (const name of names) {
      await ctx.wait?.();
      if (ctx.cancelled()) throw new CancelError();
      ctx.progress({ file: name, done: result.done, total: names.length, bytesDone: 0, bytesTotal: 0 });
      try {
        await loc.vfs.remove([...loc.path, name], options);
        result.done++;
      } catch (error) {
        if (isCancel(error)) throw error;
        recordFailure(result, error, `${name}: `);
      }
    }
  } catch (error) {
    recordFailure(result, error);
  }
  await flushInto(result, loc.vfs);
  return result;
}
