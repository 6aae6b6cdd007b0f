// Unpacking zips of one folder: each zip is opened as a folder of its own and its top-level items
// are copied out by the engine, into the target folder or a sub-folder named after the zip.

import type { FolderLoc } from '../fs/vfs';
import { detachedHome, ZipFs } from '../fs/zip_fs';
import { errorText, isCancel } from '../ui/errors';
import { copyItems } from './copy_items';
import { newResult, type JobContext, type OpResult } from './job_context';
import { baseName } from '../fs/names';

async function destination(target: FolderLoc, zipName: string, subFolder: boolean): Promise<FolderLoc> {
  if (!subFolder) return target;
  const path = [...target.path, baseName(zipName) || zipName];
  await target.vfs.mkdir(path);
  return { vfs: target.vfs, path };
}

export async function unpackZips(loc: FolderLoc, zipNames: readonly string[], target: FolderLoc, subFolder: boolean, ctx: JobContext): Promise<OpResult> {
  const result = newResult();
  for (const zipName of zipNames) {
    if (ctx.cancelled()) {
      result.cancelled = true;
      break;
    }
    let copied: OpResult;
    try {
      const file = await loc.vfs.read([...loc.path, zipName]);
      const zip = await ZipFs.open(`unpack:${zipName}`, zipName, detachedHome(file));
      const rootNames = (await zip.list([])).map((entry) => entry.name);
      copied = await copyItems({ vfs: zip, path: [] }, rootNames, await destination(target, zipName, subFolder), ctx);
    } catch (error) {
      if (isCancel(error)) {
        result.cancelled = true;
        break;
      }
      result.errors.push(`${zipName}: ${errorText(error)}`);
      continue;
    }
    result.done += copied.done;
    result.skipped += copied.skipped;
    result.errors.push(...copied.errors.map((line) => `${zipName}: ${line}`));
    if (copied.cancelled) {
      result.cancelled = true;
      break;
    }
  }
  return result;
}
