// Where a zip opened as a folder goes when it is written back: to its file as it is made, where its file system
// takes a file so, the written chunks kept while the zip stays small (the page then holds the new zip without
// reading it back); else whole in memory, written at once. Where the file takes ranges of the zip it replaces,
// the entries kept as they are stored go from the old zip into the new one where the file lies; the page hands
// over only the records it makes. A zip read in pieces keeps the records it was written with (its headers and
// directory), so that it is indexed again, and its kept entries found at the next write, without reading them
// back.

import type { FileSink, FileStamp } from './vfs';
import type { ZipSink } from './zip_build';
import { bytesInPieces, HELD_ZIP, heldBytes, type HeldRecord, type ZipBytes } from './zip_bytes';

export class WriteBackSink implements ZipSink {
  readonly streams = true;
  readonly keep?: (start: number, end: number) => Promise<void>;
  private chunks: Uint8Array[] | null = [];
  private readonly records: HeldRecord[] = [];
  private size = 0;

  // `readPiece` reads the written file in pieces; without it, the page keeps the new zip whatever its size.
  // `old`: the zip the file holds now, whose kept ranges stay in the chunks while the page holds it.
  constructor(
    private readonly file: FileSink | undefined,
    private readonly readPiece?: (offset: number, length: number) => Promise<Uint8Array>,
    old?: ZipBytes,
  ) {
    const keep = file?.keep;
    if (keep && readPiece && old) {
      this.keep = async (start, end) => {
        this.grown(end - start);
        if (this.chunks && !old.held) this.chunks = null;
        this.chunks?.push(await old.read(start, end - start));
        await keep.call(file, start, end - start);
      };
    }
  }

  holds(at: number, bytes: Uint8Array): void {
    if (this.file && this.readPiece) this.records.push({ at, bytes });
  }

  async write(bytes: Uint8Array): Promise<void> {
    this.grown(bytes.length);
    if (this.chunks) this.chunks.push(bytes);
    if (!this.file) return;
    await this.file.write(bytes);
  }

  private grown(length: number): void {
    this.size += length;
    if (this.file && this.readPiece && this.size > HELD_ZIP) this.chunks = null;
  }

  // The zip whole, when it did not stream.
  joined(): Uint8Array<ArrayBuffer> {
    const zip = new Uint8Array(this.size);
    let at = 0;
    for (const chunk of this.chunks ?? []) {
      zip.set(chunk, at);
      at += chunk.length;
    }
    return zip;
  }

  // The new zip as the page reads it from now on: the chunks it kept, else pieces of the file, with the records
  // it was written with while the file is the one written (`now`: its size and time after the write).
  written(now: FileStamp | null): ZipBytes {
    if (this.chunks) return heldBytes(this.chunks);
    const mtime = this.file?.mtime;
    const ours = now !== null && mtime !== undefined && now.size === this.size && now.mtime === mtime;
    return bytesInPieces(this.size, this.readPiece!, ours ? this.records : []);
  }
}
