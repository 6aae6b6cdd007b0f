// What a write takes: a Blob (a File's time becomes the written file's), or bytes the page holds, which go
// down as they are: WebKit reads a Blob back slowly, so the page hands over bytes it built itself (the
// editor's text, a rebuilt zip) rather than wrapping them in one. Bytes must not change until the write
// settles.

export type FileBody = Blob | Uint8Array<ArrayBuffer>;

export function bodySize(body: FileBody): number {
  return body instanceof Blob ? body.size : body.length;
}

// Bytes `start` to `end` without a copy: a slice of a Blob, a view of bytes.
export function bodyPiece(body: FileBody, start: number, end: number): FileBody {
  return body instanceof Blob ? body.slice(start, end) : body.subarray(start, end);
}

// The time the written file gets: a File's own, else the time the writer was given, else now.
export function bodyTime(body: FileBody, mtime?: number): number {
  return (body instanceof File && body.lastModified) || mtime || Date.now();
}

// The whole body as bytes of their own, which a later change of the caller's array leaves alone.
export async function ownBytes(body: FileBody): Promise<Uint8Array<ArrayBuffer>> {
  return body instanceof Blob ? new Uint8Array(await body.arrayBuffer()) : body.slice();
}

// The whole body as a Blob, for a store that keeps Blobs.
export function bodyBlob(body: FileBody): Blob {
  return body instanceof Blob ? body : new Blob([body]);
}

// A file's content read in pieces when its writer needs it, never held whole: `pieces` reads it anew each time,
// each piece the taker's own (it may hand the piece's buffer over to a worker).
export interface FileSource {
  size: number;
  pieces(): AsyncIterable<Uint8Array>;
}

const SOURCE_PIECE = 1024 * 1024;

// Bytes the page holds, as a source: each piece is a copy, so that the bytes themselves stay as they are.
export function bytesSource(bytes: Uint8Array): FileSource {
  return {
    size: bytes.length,
    async *pieces() {
      for (let at = 0; at < bytes.length; at += SOURCE_PIECE) yield bytes.slice(at, at + SOURCE_PIECE);
    },
  };
}
