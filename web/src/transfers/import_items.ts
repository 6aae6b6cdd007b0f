// Writes files from outside the page (a browser drop, an upload) into one folder, each under its path
// relative to that folder. Taken names are decided by the job's question; a cancel ends the import
// after the file being written, which is then not written at all.

import { lastName, TargetExistsError, type FolderLoc } from '../fs/vfs';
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

type Imported = 'written' | 'skipped' | 'cancelled';

// Writes one file without replacing what holds its name, as the copy engine does: a taken name, also one taken
// after the import began, comes back from the write itself and goes to the job's question.
async function importOne(to: FolderLoc, item: ImportItem, answers: ExistsAnswers, job: JobContext): Promise<Imported> {
  const { path, file } = item;
  let target = [...to.path, ...path];
  let noReplace = true;
  let keepingBoth = false;
  for (;;) {
    try {
      await to.vfs.write(target, file, { cancelled: () => job.cancelled(), noReplace });
      return 'written';
    } catch (error) {
      if (!(error instanceof TargetExistsError)) throw error;
      const source = { name: file.name, isDir: false, size: file.size, mtime: file.lastModified };
      // a keep-both name taken meanwhile moves on to the next one
      const action = keepingBoth ? 'keepBoth' : await answers.decide(() => job.conflict(path.join('/'), source, error.existing), file.lastModified > error.existing.mtime);
      if (action === 'cancel') return 'cancelled';
      if (action === 'skip') return 'skipped';
      if (action === 'write') {
        noReplace = false;
      } else {
        const folder = target.slice(0, -1);
        target = [...folder, await keepBothIn(to.vfs, folder, lastName(target))];
        keepingBoth = true;
      }
    }
  }
}

export async function importItems(to: FolderLoc, items: readonly ImportItem[], job: JobContext): Promise<OpResult> {
  const result = newResult();
  const bytesTotal = items.reduce((sum, item) => sum + item.file.size, 0);
  let bytesDone = 0;
  const answers = new ExistsAnswers();
  try {
    for (const [index, item] of items.entries()) {
      await job.wait?.();
      if (job.cancelled()) {
        result.cancelled = true;
        break;
      }
      const shown = item.path.join('/');
      job.progress({ file: shown, done: index, total: items.length, bytesDone, bytesTotal });
      try {
        const imported = await importOne(to, item, answers, job);
        if (imported === 'cancelled') {
          result.cancelled = true;
          break;
        }
        if (imported === 'written') result.done++;
        else result.skipped++;
      } catch (error) {
        if (isCancel(error)) result.cancelled = true;
        else result.errors.push(`${shown}: ${errorText(error)}`);
      } finally {
        bytesDone += item.file.size;
      }
    }
  } finally {
    // a zip opened as a folder is written back once, whatever happened
    await flushInto(result, to.vfs);
  }
  return result;
}
