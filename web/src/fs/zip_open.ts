// Opening a zip file of a folder as a folder of its own. The write-back replaces the zip file
// through the file system that holds it and flushes that one too, so that a zip inside a zip
// writes through to the outer one.

import type { FsPath, Vfs } from './vfs';
import { lastName } from './vfs';
import { ZipFs } from './zip_fs';

export async function openZipFile(host: Vfs, path: FsPath): Promise<ZipFs> {
  const name = lastName(path);
  const file = await host.read(path);
  return ZipFs.open(`${host.id}:${path.join('/')}`, name, file, async (zip) => {
    await host.write([...path], new File([zip], name, { type: zip.type, lastModified: Date.now() }));
    await host.flush?.();
  });
}
