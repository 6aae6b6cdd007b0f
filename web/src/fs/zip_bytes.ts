// The bytes of a zip as the page reads them: held in memory (a zip of a few MiB, or one whose file system
// reads no pieces), as one array or as the chunks it was written in, or read in pieces from its file as they
// are needed, so that a large zip is never held whole. A zip the page has just written is read without its
// file where it can be: its records (headers, directory) are what the page wrote.

// A zip up to this size is held in memory; a larger one is read in pieces where its file system reads them.
export const HELD_ZIP = 64 * 1024 * 1024;

export interface ZipBytes {
  readonly size: number;
  // whether the page holds the zip whole
  readonly held: boolean;
  // `length` bytes from `offset` on, fewer only at the end; bytes the page holds are given as a view where
  // they lie in one piece, so they must not be changed
  read(offset: number, length: number): Promise<Uint8Array>;
  // where its directory begins, when the page wrote it
  readonly directoryAt?: number;
}

// Bytes the page wrote into a zip (a record) and where.
export interface HeldRecord {
  at: number;
  bytes: Uint8Array;
}

// Of `count` pieces in the order of their places, the last that starts at or before `offset`; -1 when none does.
function lastStartingBy(count: number, startOf: (index: number) => number, offset: number): number {
  let low = 0;
  let high = count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (startOf(middle) <= offset) low = middle + 1;
    else high = middle;
  }
  return low - 1;
}

// The zip as the chunks it was written in, without joining them.
export function heldBytes(chunks: readonly Uint8Array[]): ZipBytes {
  const starts: number[] = [];
  let size = 0;
  for (const chunk of chunks) {
    starts.push(size);
    size += chunk.length;
  }
  const read = async (offset: number, length: number): Promise<Uint8Array> => {
    const end = Math.min(size, offset + Math.max(0, length));
    if (offset >= end) return new Uint8Array(0);
    let index = lastStartingBy(chunks.length, (i) => starts[i]!, offset);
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

// A zip read from its file in pieces; `readPiece` answers at most `length` bytes from `offset` on. A read
// that lies within one of the `records` the page wrote into it (in the order of their places, the last one its
// directory to its end) is answered from that.
export function bytesInPieces(size: number, readPiece: (offset: number, length: number) => Promise<Uint8Array>, records: readonly HeldRecord[] = []): ZipBytes {
  const read = (offset: number, length: number): Promise<Uint8Array> => {
    const end = Math.min(size, offset + Math.max(0, length));
    if (offset >= end) return Promise.resolve(new Uint8Array(0));
    const record: HeldRecord | undefined = records[lastStartingBy(records.length, (i) => records[i]!.at, offset)];
    if (record && end <= record.at + record.bytes.length) return Promise.resolve(record.bytes.subarray(offset - record.at, end - record.at));
    return readPiece(offset, end - offset);
  };
  const directory = records.at(-1);
  return { size, held: false, read, ...(directory && directory.at + directory.bytes.length === size && { directoryAt: directory.at }) };
}

// Bytes `start` to `end` of the zip one piece after another: views of the bytes the page holds (never to be
// changed), or pieces read from the file.
export async function* zipPieces(zip: ZipBytes, start: number, end: number, piece: number): AsyncGenerator<Uint8Array> {
  for (let at = start; at < end; at += piece) yield await zip.read(at, Math.min(piece, end - at));
}
