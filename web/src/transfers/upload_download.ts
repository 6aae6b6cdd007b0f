// Browser mode's way in and out: upload files or a folder from the computer into the active panel,
// and download the marked items (one file as itself, anything else as one zip built in memory).

import type { WorkContext } from '../ops/work_context';
import { MemoryFs } from '../fs/memory_fs';
import { packZip } from '../ops/pack_zip';
import { fixedLoc } from '../ops/place';
import { buttonBox } from '../ui/boxes';
import { download, pickFile } from '../ui/file_transfer';
import { translateText } from '../ui/translate';
import { importFiles } from './import_files';

export async function uploadCmd(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const to = fixedLoc(panel);
  const choice = await buttonBox(translateText('Upload from your computer'), translateText('Add files into {loc}', { loc: panel.describeLoc() }), [
    { label: translateText('Files'), value: 'files', primary: true, key: 'f' },
    { label: translateText('Folder'), value: 'folder', key: 'o' },
    { label: translateText('Cancel'), value: null },
  ]);
  if (choice === null) return;
  const files = await pickFile('', true, choice === 'folder');
  // a file chosen inside a folder carries its path from that folder on
  const items = files.map((file) => ({ path: (file.webkitRelativePath || file.name).split('/').filter((part) => part !== ''), file }));
  await importFiles(ctx, to, items);
}

export async function downloadCmd(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const names = panel.targets();
  if (names.length === 0) return;
  const from = fixedLoc(panel);
  if (names.length === 1) {
    const entry = await from.vfs.stat([...from.path, names[0]]);
    if (entry && !entry.isDir) {
      download(await from.vfs.read([...from.path, names[0]]), names[0]);
      return;
    }
  }
  const zipName = (names.length === 1 ? names[0] : 'download') + '.zip';
  const scratch = { vfs: new MemoryFs(), path: [] };
  const result = await ctx.ops.runOp('Preparing download', (job) => packZip(from, names, scratch, zipName, job, { overwrite: true }));
  if (result.errors.length > 0 || result.cancelled) {
    ctx.ops.report('Download', result);
    return;
  }
  download(await scratch.vfs.read([zipName]), zipName);
}
