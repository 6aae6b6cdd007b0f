// buildZip: hooks, pieces, cancel and writer errors; the zip worker's jobs and the page's side of the
// worker (run in-process here, where jsdom has no workers); archive names.
import { unzipSync } from 'fflate';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildZip, type ZipEntry } from '../src/fs/zip_build';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import { isArchiveName } from '../src/fs/zip_names';
import { ZipWorkerJobs, type ZipWorkerReply, type ZipWorkerRequest } from '../src/fs/zip_worker_jobs';
import { CancelError } from '../src/ui/errors';
import { bytesOf, makeZip, methodsOf, sameBytes } from './support/zip_fixtures';

const MiB = 1024 * 1024;
// numbered lines: quick to make, quick to deflate
function filler(n: number): Uint8Array {
  const lines: string[] = [];
  for (let i = 0, length = 0; length < n; i++) length += lines[lines.push(`line ${i}\n`) - 1].length;
  return Uint8Array.from(new TextEncoder().encode(lines.join('')).subarray(0, n));
}
// bytes for stored kinds (.jpg, .png), where only their number and order matter
function pattern(n: number): Uint8Array {
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) bytes[i] = (i * 31) >> 3;
  return bytes;
}
const file = (name: string, data: Uint8Array): ZipEntry => ({ name, dir: false, mtime: 0, size: data.length, read: async () => data });

describe('buildZip', () => {
  it('writes a folder with a trailing "/", an empty file, and feeds 1 MiB pieces with hooks', async () => {
    const big = pattern(2.5 * MiB);
    const entries: ZipEntry[] = [
      { name: 'photos', dir: true, mtime: 0, size: 0 },
      { name: 'photos/empty.txt', dir: false, mtime: 0, size: 0 },
      file('photos/big.jpg', big),
    ];
    const seen: [string, number][] = [];
    const pieces: number[] = [];
    const zip = await buildZip(entries, { onFile: (e, i) => seen.push([e.name, i]), onBytes: (n) => pieces.push(n) });
    expect(seen).toEqual([['photos', 0], ['photos/empty.txt', 1], ['photos/big.jpg', 2]]);
    expect(pieces).toEqual([MiB, MiB, MiB / 2]);
    expect(methodsOf(zip)).toEqual([['photos/', 0], ['photos/empty.txt', 0], ['photos/big.jpg', 0]]);
    expect(sameBytes(unzipSync(zip)['photos/big.jpg'], big)).toBe(true);
  });

  it('stops with CancelError before the next entry or piece', async () => {
    let pieces = 0;
    const entries = [file('a.png', pattern(3 * MiB)), file('b.txt', filler(10))];
    const build = buildZip(entries, { cancelled: () => pieces >= 2, onBytes: () => pieces++ });
    await expect(build).rejects.toBeInstanceOf(CancelError);
    expect(pieces).toBe(2);
  });

  it('refuses a name longer than 65,535 bytes', async () => {
    await expect(buildZip([file('n'.repeat(65_536), filler(10))])).rejects.toThrow(/is too long for a zip entry\.$/);
  });
});

describe('archive names', () => {
  it.each([
    ['book.EPUB', true], ['a.zip', true], ['x.jar', true], ['a.dvx', true], ['.zip', false], ['a.zip.txt', false], ['zip', false],
  ])('%s → %s', (name, expected) => {
    expect(isArchiveName(name)).toBe(expected);
  });
});

// A worker that runs the worker's jobs in this thread, one turn of the event loop away, as a real one would.
class InThreadWorker {
  static started = 0;
  // bytes behind each piece posted to a worker, and the most pieces waiting for one at a time
  static pieceBuffers: number[] = [];
  static mostWaiting = 0;
  private waiting = 0;
  onmessage: ((event: { data: ZipWorkerReply }) => void) | null = null;
  onerror: (() => void) | null = null;
  onmessageerror: (() => void) | null = null;
  private readonly jobs = new ZipWorkerJobs((reply) => setTimeout(() => this.onmessage?.({ data: reply })));

  constructor() {
    InThreadWorker.started++;
  }

  postMessage(request: ZipWorkerRequest): void {
    if (request.kind === 'deflate') InThreadWorker.pieceBuffers.push(request.piece.buffer.byteLength);
    InThreadWorker.mostWaiting = Math.max(InThreadWorker.mostWaiting, ++this.waiting);
    setTimeout(() => {
      this.waiting--;
      this.jobs.handle(request);
    });
  }

  terminate(): void {}
}

class BrokenWorker extends InThreadWorker {
  override postMessage(): void {
    setTimeout(() => this.onerror?.());
  }
}

describe('the zip worker', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  function useWorker(kind: typeof InThreadWorker): void {
    vi.stubGlobal('Worker', kind);
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 Chrome/140');
    InThreadWorker.started = 0;
    InThreadWorker.pieceBuffers = [];
    InThreadWorker.mostWaiting = 0;
  }

  it('deflates files one after another, each fed in pieces', () => {
    const replies: ZipWorkerReply[] = [];
    const jobs = new ZipWorkerJobs((reply) => replies.push(reply));
    const data = filler(200_000);
    jobs.handle({ kind: 'deflate', piece: data.subarray(0, 150_000), last: false });
    jobs.handle({ kind: 'deflate', piece: data.subarray(150_000), last: true });
    jobs.handle({ kind: 'deflate', piece: data.subarray(0, 10), last: true });
    const lasts = replies.filter((r) => r.kind === 'deflated' && r.last);
    expect(lasts.map((r) => r.kind === 'deflated' && r.size)).toEqual([200_000, 10]);
  });

  it.each([
    ['on the worker', InThreadWorker],
    ['in the page when the worker cannot start', BrokenWorker],
  ])('builds and reads large entries %s', async (_, kind) => {
    useWorker(kind);
    const large = filler(300_000);
    const zip = await buildZip([file('a.bin', large), file('b.bin', large.subarray(1000)), file('c.txt', filler(1000))]);
    expect(InThreadWorker.started).toBe(1);
    expect(methodsOf(zip).map(([, method]) => method)).toEqual([8, 8, 8]);
    const files = unzipSync(zip);
    expect([sameBytes(files['a.bin'], large), sameBytes(files['b.bin'], large.subarray(1000))]).toEqual([true, true]);
    const fs = await ZipFs.open('t', 't.zip', detachedHome(new Blob([zip as BlobPart])));
    expect(sameBytes(await bytesOf(await fs.read(['a.bin'])), large)).toBe(true);
    expect(InThreadWorker.started).toBe(2);
  });

  it('sends a large file to the worker as pieces of their own, never more than two ahead of it', { timeout: 60_000 }, async () => {
    useWorker(InThreadWorker);
    const large = filler(Math.round(3.5 * MiB));
    const zip = await buildZip([file('a.txt', large)]);
    expect(sameBytes(unzipSync(zip)['a.txt'], large)).toBe(true);
    expect(InThreadWorker.pieceBuffers).toEqual([MiB, MiB, MiB, MiB / 2]);
    expect(InThreadWorker.mostWaiting).toBeLessThanOrEqual(2);
  });

  it('hands a damaged entry\'s problem back from the worker, named and in the page\'s words', async () => {
    useWorker(InThreadWorker);
    const zip = makeZip({ 'big.txt': filler(300_000) });
    const view = new DataView(zip.buffer);
    const central = view.getUint32(zip.length - 22 + 16, true);
    view.setUint32(central + 24, 300_001, true);
    const fs = await ZipFs.open('t', 't.zip', detachedHome(new Blob([zip as BlobPart])));
    await expect(fs.read(['big.txt'])).rejects.toThrow(new Error('Zip entry "big.txt" is damaged (size mismatch).'));
    expect(InThreadWorker.started).toBe(1);
  });
});
