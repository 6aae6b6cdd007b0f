// Writes files from outside the page (a browser drop, an upload) into one folder, each under its path
// relative to that folder. Taken names are decided by the job's question; a cancel ends the import
// after the file being written, which is then not written at all.

import { lastName, type FolderLoc } from '../fs/vfs';
import { ExistsAnswers, keepBothIn } from '../ops/exists_decision';
import type { JobContext, OpResult } from '../ops/job_context';
import { newResult } from '../ops/job_context';
import { flushInto } from '../ops/op_steps';
import { errorText, isCancel } from '../ui/errors';

// One file to import: its path below the target folder (the last component is its name) and its data.
export interface ImportItem {
  path: string[];
  file: File;
}

export async function importItems(to: FolderLoc, items: readonly ImportItem[], job: JobContext): Promise<OpResult> {
  const result = newResult();
  const bytesTotal = items.reduce((sum, item) => sum + item.file.size, 0);
  let bytesDone = 0;
  const answers = new ExistsAnswers();
  try {
    for (const [index, { path, file }] of items.entries()) {
      await job.wait?.();
      if (job.cancelled()) {
        result.cancelled = true;
        break;
      }
      const shown = path.join('/');
      job.progress({ file: shown, done: index, total: items.length, bytesDone, bytesTotal });
      try {
        let target = [...to.path, ...path];
        const existing = await to.vfs.stat(target);
        if (existing) {
          const source = { name: file.name, isDir: false, size: file.size, mtime: file.lastModified };
          const decision = await answers.decide(() => job.conflict(shown, source, existing), file.lastModified > existing.mtime);
          if (decision === 'cancel') {
            result.cancelled = true;
            break;
          }
          if (decision === 'skip') {
            result.skipped++;
            continue;
          }
          if (decision === 'keepBoth') {
            const folder = target.slice(0, -1);
            target = [...folder, await keepBothIn(to.vfs, folder, lastName(target))];
          }
        }
        await to.vfs.write(target, file, { cancelled: () => job.cancelled() });
        result.done++;
      } catch (error) {
        if (isCancel(error)) result.cancelled = true;
        else result.errors.push(`${shown}: ${errorText(error)}`);
      } finally {
        bytesDone += file.size;
      }
    }
  } finally {
    // a zip opened as a folder is written back once, whatever happened
    await flushInto(result, to.vfs);
  }
  return result;
}
