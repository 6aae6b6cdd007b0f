import { mkdirSync, readFileSync, statSync } from 'node:fs';
import { createServer, type Server as HttpServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { addHarness, harnessScript, launchChromium, startServer, tempHome, type Server } from './support';

// 20 MiB: three write pieces of 8, 8 and 4 MiB; read back, five pieces of a streamed reply.
const BIG = 20 * 1024 * 1024;
const MiB = 1024 * 1024;

let browser: Browser;
let harness: string;

beforeAll(async () => {
  [browser, harness] = await Promise.all([launchChromium(), harnessScript('fs_harness.ts')]);
});

afterAll(async () => {
  await browser?.close();
});

describe('NativeFs against quorvastile-serve', () => {
  let home: string;
  let server: Server;
  let page: Page;

  beforeAll(async () => {
    home = tempHome();
    mkdirSync(join(home, 'work'));
    server = await startServer(home);
    page = await browser.newPage();
    await page.goto(server.address);
    await addHarness(page, harness);
  });

  afterAll(() => {
    server?.process.kill();
  });

  it('writes 20 MiB in three pieces, lists it, reads it back and copies it with progress', async () => {
    const result = await page.evaluate(async (size) => {
      const info = await window.qvFs.loadFsInfo();
      const fs = new window.qvFs.NativeFs('drv-' + info.home!.drive, info.home!.drive + ':', info.home!.drive);
      const work = [...info.home!.path, 'work'];
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i++) bytes[i] = (i * 31 + 7) & 255;
      const written: number[] = [];
      await fs.write([...work, 'big.bin'], new File([bytes], 'big.bin', { lastModified: 1_600_000_000_000 }), { onProgress: (n) => written.push(n) });
      // bytes, not a Blob, as the editor and a zip's flush hand them over: a view one byte into its buffer
      await fs.write([...work, 'view.bin'], bytes.subarray(1));
      const listed = (await fs.list(work)).filter((e) => e.name === 'big.bin').map((e) => [e.name, e.size, e.isDir, e.mtime]);
      const back = new Uint8Array(await (await fs.read([...work, 'big.bin'])).arrayBuffer());
      let same = back.length === size;
      for (let i = 0; same && i < size; i++) same = back[i] === bytes[i];
      const copied: number[] = [];
      const done = await fs.copyWithin([...work, 'big.bin'], fs, [...work, 'copy.bin'], { onProgress: (n) => copied.push(n) });
      return { written, listed, same, copied, done, work };
    }, BIG);
    expect(result.written).toEqual([8 * MiB, 8 * MiB, 4 * MiB]);
    expect(result.listed).toEqual([['big.bin', BIG, false, 1_600_000_000_000]]);
    expect(result.same).toBe(true);
    expect(result.done).toBe(true);
    expect(result.copied).toEqual([BIG]);
    const onDisk = readFileSync(join(home, 'work', 'copy.bin'));
    expect(onDisk.length).toBe(BIG);
    expect([onDisk[0], onDisk[BIG - 1]]).toEqual([7, ((BIG - 1) * 31 + 7) & 255]);
    expect(statSync(join(home, 'work', 'big.bin')).mtimeMs).toBe(1_600_000_000_000);
    expect(readFileSync(join(home, 'work', 'view.bin')).equals(readFileSync(join(home, 'work', 'big.bin')).subarray(1))).toBe(true);
  });

  it('a read that fails after its first pieces went out is an error, not a short file, and the server goes on', async () => {
    const outcome = await page.evaluate(async () => {
      const failed = await window.qvFs.bridge!.invoke('test_failing_stream', { pieces: 2 }).then(
        (bytes) => `answered ${(bytes as Uint8Array).length} bytes`,
        (error: unknown) => (error as Error).message,
      );
      const info = await window.qvFs.loadFsInfo();
      return { failed, version: info.version };
    });
    expect(outcome).toEqual({ failed: 'ioError', version: '2.1.0' });
  });

  it('a write refused by the core leaves no part file and reports the kind of its failure', async () => {
    const outcome = await page.evaluate(async () => {
      const info = await window.qvFs.loadFsInfo();
      const fs = new window.qvFs.NativeFs('drv-C', 'C:', info.home!.drive);
      const work = [...info.home!.path, 'work'];
      try {
        // A file where a folder should be.
        await fs.write([...work, 'big.bin', 'inside.txt'], new Blob(['x']));
        return 'written';
      } catch (error) {
        return (error as { kind: string }).kind + ' / ' + (await fs.list(work)).map((e) => e.name).sort().join(',');
      }
    });
    expect(outcome).toBe('exists / big.bin,copy.bin,view.bin');
  });
});

describe('BrowserFs on the origin-private file system', () => {
  let server: HttpServer;
  let page: Page;

  beforeAll(async () => {
    // OPFS needs a secure origin; a loopback address is one.
    server = createServer((_, res) => res.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>t</title>'));
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${(server.address() as AddressInfo).port}/`);
    await addHarness(page, harness);
  });

  afterAll(() => {
    server?.close();
  });

  it('writes, lists folders first, renames files but not folders', async () => {
    const result = await page.evaluate(async () => {
      const fs = new window.qvFs.BrowserFs('sandbox', 'C: Sandbox', await navigator.storage.getDirectory());
      await fs.write(['docs', 'a.txt'], new Blob(['alpha']));
      await fs.mkdir(['docs', 'zfolder', 'deeper']);
      const listed = (await fs.list(['docs'])).map((e) => [e.name, e.isDir, e.size]);
      const renamed = await fs.rename(['docs', 'a.txt'], ['moved', 'b.txt']);
      const folderRenamed = await fs.rename(['docs', 'zfolder'], ['docs', 'other']);
      const text = await (await fs.read(['moved', 'b.txt'])).text();
      const gone = await fs.stat(['docs', 'a.txt']);
      const root = await fs.stat([]);
      return { listed, renamed, folderRenamed, text, gone, root };
    });
    expect(result.listed).toEqual([['zfolder', true, 0], ['a.txt', false, 5]]);
    expect(result.renamed).toBe(true);
    expect(result.folderRenamed).toBe(false);
    expect(result.text).toBe('alpha');
    expect(result.gone).toBeNull();
    expect(result.root).toEqual({ name: '', isDir: true, size: 0, mtime: 0 });
  });

  it('removes only an empty folder when asked: a folder with something in it and a file stay', async () => {
    const result = await page.evaluate(async () => {
      const fs = new window.qvFs.BrowserFs('sandbox', 'C: Sandbox', await navigator.storage.getDirectory());
      await fs.write(['rd', 'full', 'kept.txt'], new Blob(['kept']));
      await fs.write(['rd', 'file.txt'], new Blob(['file']));
      await fs.mkdir(['rd', 'empty']);
      const refusal = (name: string) => fs.remove(['rd', name], { emptyFolder: true }).then(() => null, (error: { kind?: string }) => error.kind);
      const refusals = [await refusal('full'), await refusal('file.txt'), await refusal('empty')];
      return { refusals, left: (await fs.list(['rd'])).map((e) => e.name).sort(), kept: await (await fs.read(['rd', 'full', 'kept.txt'])).text() };
    });
    expect(result).toEqual({ refusals: ['notEmpty', 'notFound', null], left: ['file.txt', 'full'], kept: 'kept' });
  });

  it('writes bytes of more than one piece byte-exact from a view into their buffer', async () => {
    const same = await page.evaluate(async (size) => {
      const fs = new window.qvFs.BrowserFs('sandbox', 'C: Sandbox', await navigator.storage.getDirectory());
      const buffer = new Uint8Array(size + 2);
      for (let i = 0; i < buffer.length; i++) buffer[i] = (i * 31 + 7) & 255;
      await fs.write(['bytes.bin'], buffer.subarray(1, size + 1));
      const back = new Uint8Array(await (await fs.read(['bytes.bin'])).arrayBuffer());
      let exact = back.length === size;
      for (let i = 0; exact && i < size; i++) exact = back[i] === buffer[i + 1];
      return exact;
    }, 8 * MiB + 3);
    expect(same).toBe(true);
  });

  it('keeps a taken name when asked: a write rejects with the entry there, a rename answers false', async () => {
    const result = await page.evaluate(async () => {
      const fs = new window.qvFs.BrowserFs('sandbox', 'C: Sandbox', await navigator.storage.getDirectory());
      await fs.write(['taken', 'old.txt'], new Blob(['old']));
      await fs.write(['taken', 'free.txt'], new Blob(['free']));
      const refused = await fs.write(['taken', 'old.txt'], new Blob(['new']), { noReplace: true }).then(
        () => 'written',
        (error: Error & { existing?: { name: string; size: number } }) => `${error.name} ${error.existing?.name} ${error.existing?.size}`,
      );
      const renamed = await fs.rename(['taken', 'free.txt'], ['taken', 'old.txt'], { noReplace: true });
      return { refused, renamed, kept: await (await fs.read(['taken', 'old.txt'])).text() };
    });
    expect(result).toEqual({ refused: 'TargetExistsError old.txt 3', renamed: false, kept: 'old' });
  });

  it('a write cancelled after its first piece keeps the old content and leaves no new file', async () => {
    const result = await page.evaluate(async (size) => {
      const fs = new window.qvFs.BrowserFs('sandbox', 'C: Sandbox', await navigator.storage.getDirectory());
      await fs.write(['keep.txt'], new Blob(['old content']));
      const outcomes: string[] = [];
      for (const name of ['keep.txt', 'new.bin']) {
        const progress: number[] = [];
        try {
          await fs.write([name], new Blob([new Uint8Array(size)]), { cancelled: () => progress.length > 0, onProgress: (n) => progress.push(n) });
          outcomes.push('written');
        } catch (error) {
          outcomes.push(`${error instanceof window.qvFs.CancelError} ${progress.join(',')}`);
        }
      }
      return {
        outcomes,
        kept: await (await fs.read(['keep.txt'])).text(),
        fresh: await fs.stat(['new.bin']),
      };
    }, BIG);
    expect(result.outcomes).toEqual([`true ${8 * MiB}`, `true ${8 * MiB}`]);
    expect(result.kept).toBe('old content');
    expect(result.fresh).toBeNull();
  });
});
