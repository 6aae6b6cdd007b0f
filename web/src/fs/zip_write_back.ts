// Where a zip opened as a folder goes when it is written back: to its file as it is made, where its file system
// takes a file so, the written chunks kept while the zip stays small (the page then holds the new zip without
// reading it back); else whole in memory, written at once.

import type { FileSink } from './vfs';
import type { ZipSink } from './zip_build';
import { bytesInPieces, HELD_ZIP, heldBytes, type ZipBytes } from './zip_bytes';

export class WriteBackSink implements ZipSink {
  readonly streams = true;
  private chunks: Uint8Array[] | null = [];
  private size = 0;

  // `readPiece` reads the written file in pieces; without it, the page keeps the new zip whatever its size.
  constructor(
    private readonly file: FileSink | undefined,
    private readonly readPiece?: (offset: number, length: number) => Promise<Uint8Array>,
  ) {}

  async write(bytes: Uint8Array): Promise<void> {
    this.size += bytes.length;
    if (this.chunks) this.chunks.push(bytes);
    if (!this.file) return;
    if (this.readPiece && this.size > HELD_ZIP) this.chunks = null;
    await this.file.write(bytes);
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

  // The new zip as the page reads it from now on: the chunks it kept, else pieces of the file.
  written(): ZipBytes {
    return this.chunks ? heldBytes(this.chunks) : bytesInPieces(this.size, this.readPiece!);
  }
}
