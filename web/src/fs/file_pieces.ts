// Large files read in pieces as they are used, never whole: packing a zip, and files copied into a zip, which
// are read only when the zip is written back.

import type { FileSource } from './file_body';
import type { FsPath, ReadOptions, Vfs } from './vfs';

export const FILE_PIECE = 8 * 1024 * 1024;

// A large file's bytes in pieces, the next one read while this one is used; each piece waits at the job's
// pause point and is the taker's own. Where the file system cannot read pieces, its bytes whole, or slices of
// its File.
export async function* filePieces(vfs: Vfs, path: FsPath, wait: () => Promise<void>, options: ReadOptions = {}): AsyncGenerator<Uint8Array> {
  if (vfs.readPiece) {
    const readFrom = (offset: number) => {
      const reading = wait().then(() => vfs.readPiece!(path, offset, FILE_PIECE, options));
      reading.catch(() => {});
      return reading;
    };
    let next = readFrom(0);
    for (let offset = 0; ; ) {
      const piece = await next;
      offset += piece.length;
      // a short piece ends the file
      if (piece.length < FILE_PIECE) {
        if (piece.length > 0) yield piece;
        return;
      }
      next = readFrom(offset);
      yield piece;
    }
  }
  await wait();
  if (vfs.readBytes) {
    yield await vfs.readBytes(path, undefined, options);
    return;
  }
  const file = await vfs.read(path);
  for (let at = 0; at < file.size; at += FILE_PIECE) {
    if (at > 0) await wait();
    yield new Uint8Array(await file.slice(at, at + FILE_PIECE).arrayBuffer());
  }
}

// A file of `size` bytes read in pieces each time its content is used.
export function fileSource(vfs: Vfs, path: FsPath, size: number, wait: () => Promise<void> = async () => {}, options: ReadOptions = {}): FileSource {
  return { size, pieces: () => filePieces(vfs, path, wait, options) };
}
