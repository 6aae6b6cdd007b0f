// Checksums (Ctrl+Shift+K) of the file under the cursor: SHA-256 and SHA-1, by the core on desktop
// drives (cancellable), by the browser's cryptography elsewhere, up to 1 GiB.

import type { WorkContext } from '../ops/work_context';
import type { FsPath, Vfs } from '../fs/vfs';
import { messageBox } from '../ui/boxes';
import { toHex } from '../ui/format';
import { translateText } from '../ui/translate';
import { propsBlock } from './props_block';

export const BROWSER_HASH_LIMIT = 1024 * 1024 * 1024;

interface Digests {
  sha256: string;
  sha1: string;
}

// null when the file is too large to hash in the browser.
async function browserDigests(ctx: WorkContext, vfs: Vfs, path: FsPath): Promise<Digests | null> {
  const file = await vfs.read(path);
  if (file.size > BROWSER_HASH_LIMIT) {
    ctx.toast(translateText('File is too large to hash in the browser.'), 'error');
    return null;
  }
  ctx.toast(translateText('Computing checksum...'));
  const data = new Uint8Array(await file.arrayBuffer());
  const [sha256, sha1] = await Promise.all([crypto.subtle.digest('SHA-256', data), crypto.subtle.digest('SHA-1', data)]);
  return { sha256: toHex(sha256), sha1: toHex(sha1) };
}

// A cancel of the core's hashing ends the command without a box.
export async function showChecksums(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const row = panel.current();
  if (!row || row.isDir) return;
  const { vfs, path } = panel.loc;
  const filePath = [...path, row.name];
  const hash = vfs.hash?.bind(vfs);
  const digests = hash
    ? await ctx.ops.runOp('Computing checksums', (job) => {
        let bytesDone = 0;
        const report = () => job.progress({ file: row.name, done: 0, total: 1, bytesDone, bytesTotal: row.size });
        report();
        return hash(
          filePath,
          () => job.cancelled(),
          (bytes) => {
            bytesDone += bytes;
            report();
          },
        );
      })
    : await browserDigests(ctx, vfs, filePath);
  if (!digests) return;
  await messageBox(translateText('Checksums'), propsBlock([row.name, '', `SHA-256  ${digests.sha256}`, `SHA-1    ${digests.sha1}`]));
}
