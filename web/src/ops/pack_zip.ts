// Packing items of one folder into a new zip, built whole in memory and written once.

import type { FolderLoc } from '../fs/vfs';
import { buildZip, type ZipEntry } from '../fs/zip_build';
import { errorText } from '../ui/errors';
import { existsAction, keepBothIn } from './exists_decision';
import { newResult, type JobContext, type OpResult } from './job_context';
import { flushInto, recordFailure } from './op_steps';
import { linkLeftOut, walkTree, type TreeItem } from './walk';

export interface PackOptions {
  overwrite?: boolean; // write over an existing file without asking
}

// The zip's name after the question about a taken name; null when nothing is to be written.
async function chooseZipName(target: FolderLoc, zipName: string, ctx: JobContext, result: OpResult): Promise<string | null> {
  const existing = await target.vfs.stat([...target.path, zipName]);
  if (!existing) return zipName;
  const answer = await ctx.conflict(zipName, { name: zipName, isDir: false, size: 0, mtime: Date.now() }, existing);
  // the zip is made now: newer than what it replaces
  const action = existsAction(answer, true);
  if (action === 'skip' || action === 'cancel') {
    result.skipped = 1;
    result.cancelled = action === 'cancel';
    return null;
  }
  return action === 'keepBoth' ? keepBothIn(target.vfs, target.path, zipName) : zipName;
}

// What a zip can hold of the walk: a link to a file as the file's content, while a link to a folder, and
// one whose file cannot be read (one that leads nowhere), is left out with its problem.
async function packable(loc: FolderLoc, items: readonly TreeItem[], result: OpResult): Promise<TreeItem[]> {
  const kept: TreeItem[] = [];
  for (const item of items) {
    if (item.link && item.isDir) {
      result.errors.push(linkLeftOut(item));
      continue;
    }
    const unreadable = item.link && (await loc.vfs.readHead?.([...loc.path, ...item.rel], 0).then(() => null, (error: unknown) => error));
    if (unreadable) result.errors.push(`${item.rel.join('/')}: ${errorText(unreadable)}`);
    else kept.push(item);
  }
  return kept;
}

export async function packZip(loc: FolderLoc, names: readonly string[], target: FolderLoc, zipName: string, ctx: JobContext, options: PackOptions = {}): Promise<OpResult> {
  const result = newResult();
  try {
    const items = await packable(loc, await walkTree(loc.vfs, loc.path, names, ctx), result);
    const entries: ZipEntry[] = items.map((item) => ({
      name: item.rel.join('/'),
      dir: item.isDir,
      mtime: item.mtime,
      size: item.size,
      mode: item.mode,
      read: async () => {
        await ctx.wait?.();
        return new Uint8Array(await (await loc.vfs.read([...loc.path, ...item.rel])).arrayBuffer());
      },
    }));
    const name = options.overwrite ? zipName : await chooseZipName(target, zipName, ctx, result);
    if (name === null) return result;
    const bytesTotal = entries.reduce((sum, e) => sum + e.size, 0);
    let bytesDone = 0;
    let current = { file: '', done: 0 };
    const report = () => ctx.progress({ ...current, total: entries.length, bytesDone, bytesTotal });
    const zip = await buildZip(entries, {
      cancelled: () => ctx.cancelled(),
      onFile: (entry, index) => {
        current = { file: entry.name, done: index };
        report();
      },
      onBytes: (bytes) => {
        bytesDone += bytes;
        report();
      },
    });
    await target.vfs.write([...target.path, name], zip, { cancelled: () => ctx.cancelled() });
    result.done = entries.length;
  } catch (error) {
    recordFailure(result, error);
  }
  await flushInto(result, target.vfs);
  return result;
}
