// The bytes of a zip as the page reads them: held in memory (a zip of a few MiB, or one whose file system
// reads no pieces), as one array or as the chunks it was written in, or read in pieces from its file as they
// are needed, so that a large zip is never held whole.

// A zip up to this size is held in memory; a larger one is read in pieces where its file system reads them.
export const HELD_ZIP = 64 * 1024 * 1024;

export interface ZipBytes {
  readonly size: number;
  // whether the page holds the zip whole
  readonly held: boolean;
  // `length` bytes from `offset` on, fewer only at the end; bytes the page holds are given as a view where
  // they lie in one piece, so they must not be changed
  read(offset: number, length: number): Promise<Uint8Array>;
}

// The zip as the chunks it was written in, without joining them.
export function heldBytes(chunks: readonly Uint8Array[]): ZipBytes {
  const starts: number[] = [];
  let size = 0;
  for (const chunk of chunks) {
    starts.push(size);
    size += chunk.length;
  }
  // the last chunk that starts at or before `offset`
  const chunkAt = (offset: number) => {
    let low = 0;
    let high = chunks.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle]! <= offset) low = middle;
      else high = middle - 1;
    }
    return low;
  };
  const read = async (offset: number, length: number): Promise<Uint8Array> => {
    const end = Math.min(size, offset + Math.max(0, length));
    if (offset >= end) return new Uint8Array(0);
    let index = chunkAt(offset);
    const first = chunks[index]!;
    const from = offset - starts[index]!;
    if (end <= starts[index]! + first.length) return first.subarray(from, end - starts[index]!);
    const out = new Uint8Array(end - offset);
    for (let at = offset; at < end; index++) {
      const chunk = chunks[index]!;
      const piece = chunk.subarray(at - starts[index]!, Math.min(chunk.length, end - starts[index]!));
      out.set(piece, at - offset);
      at += piece.length;
    }
    return out;
  };
  return { size, held: true, read };
}

// A zip read from its file in pieces; `readPiece` answers at most `length` bytes from `offset` on.
export function bytesInPieces(size: number, readPiece: (offset: number, length: number) => Promise<Uint8Array>): ZipBytes {
  const read = (offset: number, length: number): Promise<Uint8Array> => {
    const end = Math.min(size, offset + Math.max(0, length));
    return offset >= end ? Promise.resolve(new Uint8Array(0)) : readPiece(offset, end - offset);
  };
  return { size, held: false, read };
}

// Bytes `start` to `end` of the zip one piece after another: views of the bytes the page holds (never to be
// changed), or pieces read from the file.
export async function* zipPieces(zip: ZipBytes, start: number, end: number, piece: number): AsyncGenerator<Uint8Array> {
  for (let at = start; at < end; at += piece) yield await zip.read(at, Math.min(piece, end - at));
}
