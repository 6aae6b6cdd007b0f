// Deleting top-level items of one folder, to the recycle bin where the file system offers it. Each is reached
// below the folder as the walks reach theirs (walkRoot): the one the panel listed, or none.

import type { FolderLoc, RemoveOptions } from '../fs/vfs';
import { CancelError, isCancel } from '../ui/errors';
import { newResult, type JobContext, type OpResult } from './job_context';
import { flushInto, recordFailure } from './op_steps';
import { walkRoot } from './walk';

export async function deleteItems(loc: FolderLoc, names: readonly string[], ctx: JobContext, options: RemoveOptions = {}): Promise<OpResult> {
  const result = newResult();
  const root = walkRoot(loc);
  try {
    for (const name of names) {
      await ctx.wait?.();
      if (ctx.cancelled()) throw new CancelError();
      ctx.progress({ file: name, done: result.done, total: names.length, bytesDone: 0, bytesTotal: 0 });
      try {
        await root.vfs.remove([...root.path, name], options);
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
