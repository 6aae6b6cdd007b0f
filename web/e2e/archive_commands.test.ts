// The archive commands end to end: the page's bridge in Chromium against quorvastile-serve, creating,
// listing, reading and extracting real archives while each call reports its own progress, and
// cancelling one call by its operation id.
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { copiesInMemory } from './process_memory';
import { openHarness, tempHome, type Harness } from './support';

type Location = { drive: string; path: string[] };
interface Progress {
  done: number;
  total: number;
  phase: number;
  filesDone: number;
  filesTotal: number;
}
interface IndexEntry {
  name: string;
  isDir: boolean;
  size: number;
  mtime: number;
}
interface ArchiveIndex {
  entries: IndexEntry[];
  encrypted: boolean;
  method: string;
}
// A failure as the page receives it: its kind, and its parameters.
type Outcome = { ok: true; value: unknown } | { ok: false; error: { kind: string; params: Record<string, unknown> } };

let home: string;
let opened: Harness | undefined;
let page: Page;

const PASSWORD = 'sturdy passphrase';
const SMALL = 'alpha\n';

function at(...names: string[]): Location {
  return { drive: 'C', path: join(home, ...names).split('/').filter(Boolean) };
}

// Text that compresses, large enough that compressing it shows in the progress figures.
function bulkyText(): string {
  const lines: string[] = [];
  for (let i = 0; lines.length < 60_000; i++) lines.push(`line ${i} of a text that the archiver compresses`);
  return lines.join('\n');
}

async function invoke(command: string, args: Record<string, unknown>): Promise<Outcome> {
  return page.evaluate(
    async ([name, values]) => {
      try {
        const value = await window.qvHarness.bridge!.invoke(name, values);
        return { ok: true as const, value: value instanceof Uint8Array ? Array.from(value) : value };
      } catch (error) {
        const { kind, params } = error as { kind: string; params: Record<string, unknown> };
        return { ok: false as const, error: { kind, params } };
      }
    },
    [command, args] as const,
  );
}

async function value<T>(command: string, args: Record<string, unknown>): Promise<T> {
  const outcome = await invoke(command, args);
  if (!outcome.ok) throw new Error(`${command} failed: ${outcome.error}`);
  return outcome.value as T;
}

async function bytesText(args: Record<string, unknown>): Promise<string> {
  return Buffer.from(await value<number[]>('dvx_read', args)).toString();
}

// Starts a create in the page as operation `op` and collects the figures it sends on its progress
// channel until it settles; `cancelAt` sends fs_cancel for it once the figures show it compressing with
// that many bytes done.
async function createWatching(
  args: Record<string, unknown>,
  cancelAt?: number,
): Promise<{ outcome: Outcome; figures: Progress[] }> {
  return page.evaluate(
    async ([values, cancelDone]) => {
      const { bridge, Channel } = window.qvHarness;
      const figures: Progress[] = [];
      const op = 4242;
      let cancelled = false;
      const progress = new Channel<Progress>((figure) => {
        figures.push(figure);
        if (cancelDone !== undefined && !cancelled && figure.phase === 2 && figure.done >= cancelDone) {
          cancelled = true;
          void bridge!.invoke('fs_cancel', { op });
        }
      });
      const outcome = await bridge!.invoke('dvx_create', { ...values, op, progress }).then(
        (value) => ({ ok: true as const, value }),
        (error: unknown) => {
          const { kind, params } = error as { kind: string; params: Record<string, unknown> };
          return { ok: false as const, error: { kind, params } };
        },
      );
      return { outcome, figures };
    },
    [args, cancelAt] as const,
  );
}

// The phases in the order the figures came, repeats collapsed.
function phaseRuns(figures: Progress[]): number[] {
  const runs: number[] = [];
  for (const { phase } of figures) if (runs[runs.length - 1] !== phase) runs.push(phase);
  return runs;
}

beforeAll(async () => {
  home = tempHome();
  mkdirSync(join(home, 'tree', 'sub', 'deeper'), { recursive: true });
  mkdirSync(join(home, 'tree', 'empty'));
  writeFileSync(join(home, 'tree', 'small.txt'), SMALL);
  writeFileSync(join(home, 'tree', 'sub', 'bulky.txt'), bulkyText());
  writeFileSync(join(home, 'tree', 'sub', 'deeper', 'note.md'), '# note\n');
  opened = await openHarness({ home });
  ({ page } = opened);
});

afterAll(async () => {
  await opened?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

describe('archive commands through quorvastile-serve', () => {
  const treeNames = [
    'tree/',
    'tree/empty/',
    'tree/small.txt',
    'tree/sub/',
    'tree/sub/bulky.txt',
    'tree/sub/deeper/',
    'tree/sub/deeper/note.md',
  ];

  for (const level of [0, 3, 5]) {
    for (const password of [null, PASSWORD]) {
      const name = `level${level}${password ? '-locked' : ''}.dvx`;
      it(`creates, lists and reads ${name} while it reports its progress`, async () => {
        const { outcome, figures } = await createWatching({
          ...at(name),
          sources: [at('tree')],
          level,
          password,
        });
        expect(outcome).toEqual({ ok: true, value: null });
        // Every phase change is reported, in order, and the last figures are the final ones.
        expect(phaseRuns(figures)).toEqual([1, 2, 3]);
        const bulky = readFileSync(join(home, 'tree', 'sub', 'bulky.txt')).length;
        expect(figures.at(-1)).toEqual({
          done: bulky + SMALL.length + 7,
          total: bulky + SMALL.length + 7,
          phase: 3,
          filesDone: 3,
          filesTotal: 3,
        });
        expect(readdirSync(home).filter((n) => n.includes('.tbrx-part-'))).toEqual([]);

        expect(await value<boolean>('dvx_encrypted', at(name))).toBe(password !== null);
        const index = await value<ArchiveIndex>('dvx_index', { ...at(name), password });
        // Engine blocks group the entries by kind, so only the set of names is fixed.
        expect(index.entries.map((e) => `${e.name}${e.isDir ? '/' : ''}`).sort()).toEqual(treeNames);
        expect(index.entries.find((e) => e.name === 'tree/sub/bulky.txt')?.size).toBe(bulky);
        expect(index.encrypted).toBe(password !== null);
        if (level === 0) expect(index.method).toBe('store');
        if (level === 3) expect(index.method).toBe('zstd');
        if (level === 5) expect(index.method).toMatch(/^(zstd -?\d+|LZMA2, \d+ MiB dictionary|PPMd order \d+, \d+ MiB)( \+ .+)?$/);

        const read = { ...at(name), password, name: 'tree/sub/deeper/note.md' };
        expect(await bytesText({ ...read, limit: null })).toBe('# note\n');
        expect(await bytesText({ ...read, limit: 3 })).toBe('# n');
      });
    }
  }

  it('extracts everything and a stripped selection in each overwrite mode', async () => {
    const archive = at('level3-locked.dvx');
    const extract = (folder: string, more: Record<string, unknown>) =>
      invoke('dvx_extract', { ...archive, password: PASSWORD, dd: 'C', dp: at(folder).path, strip: '', names: null, overwrite: 'rename', ...more });

    expect(await extract('all', {})).toEqual({ ok: true, value: null });
    const bulky = readFileSync(join(home, 'all', 'tree', 'sub', 'bulky.txt'));
    expect(bulky.equals(readFileSync(join(home, 'tree', 'sub', 'bulky.txt')))).toBe(true);
    expect(existsSync(join(home, 'all', 'tree', 'empty'))).toBe(true);

    const selection = { names: ['tree/small.txt', 'tree/sub/deeper/note.md'], strip: 'tree/' };
    expect(await extract('some', selection)).toEqual({ ok: true, value: null });
    expect(readdirSync(join(home, 'some')).sort()).toEqual(['small.txt', 'sub']);
    expect(readFileSync(join(home, 'some', 'sub', 'deeper', 'note.md'), 'utf8')).toBe('# note\n');

    writeFileSync(join(home, 'some', 'small.txt'), 'mine\n');
    expect(await extract('some', { ...selection, overwrite: 'skip' })).toEqual({
      ok: true,
      value: {
        warnings: [
          { kind: 'existsSkipped', name: 'tree/small.txt' },
          { kind: 'existsSkipped', name: 'tree/sub/deeper/note.md' },
        ],
      },
    });
    expect(readFileSync(join(home, 'some', 'small.txt'), 'utf8')).toBe('mine\n');
    expect(await extract('some', { ...selection, overwrite: 'rename' })).toEqual({ ok: true, value: null });
    expect(readFileSync(join(home, 'some', 'small (1).txt'), 'utf8')).toBe(SMALL);
    expect(readFileSync(join(home, 'some', 'sub', 'deeper', 'note (1).md'), 'utf8')).toBe('# note\n');
    expect(await extract('some', { ...selection, overwrite: 'overwrite' })).toEqual({ ok: true, value: null });
    expect(readFileSync(join(home, 'some', 'small.txt'), 'utf8')).toBe(SMALL);
  });

  it('answers a wrong or a missing password by their kinds', async () => {
    const archive = at('level0-locked.dvx');
    const wrong = { kind: 'wrongPassword', params: {} };
    expect(await invoke('dvx_index', { ...archive, password: 'not the one at all' })).toEqual({ ok: false, error: wrong });
    expect(await invoke('dvx_read', { ...archive, password: 'not the one at all', name: 'tree/small.txt', limit: null })).toEqual({
      ok: false,
      error: wrong,
    });
    const missing = await invoke('dvx_index', { ...archive, password: null });
    expect(missing.ok).toBe(false);
    expect(!missing.ok && missing.error).toEqual({ kind: 'passwordNeeded', params: {} });
  });

  it('keeps no copy of a password in the server once each call that carried it has answered', async () => {
    const password = `scan ${randomBytes(12).toString('hex')}`;
    const archive = at('scanned.dvx');
    // a copy whose first bytes were overwritten still gives the rest away
    const copies = () => copiesInMemory(opened!.server.process.pid!, Buffer.from(password.slice(3)));
    const left: Record<string, number> = {};
    expect(await invoke('dvx_create', { ...archive, sources: [at('tree')], level: 1, password })).toEqual({ ok: true, value: null });
    left.create = copies();
    expect((await value<ArchiveIndex>('dvx_index', { ...archive, password })).entries.length).toBe(treeNames.length);
    left.index = copies();
    expect(await bytesText({ ...archive, password, name: 'tree/small.txt', limit: null })).toBe(SMALL);
    left.read = copies();
    expect(await invoke('dvx_extract', { ...archive, password, dd: 'C', dp: at('scanned').path, strip: '', names: null, overwrite: 'rename' })).toEqual({
      ok: true,
      value: null,
    });
    left.extract = copies();
    expect(left).toEqual({ create: 0, index: 0, read: 0, extract: 0 });
  });

  it('cancels a large create by its operation id and leaves no temporary file', async () => {
    mkdirSync(join(home, 'large'));
    writeFileSync(join(home, 'large', 'sparse.bin'), '');
    truncateSync(join(home, 'large', 'sparse.bin'), 8 * 1024 ** 3); // sparse: nothing is written to disk
    const { outcome, figures } = await createWatching(
      { ...at('large.dvx'), sources: [at('large')], level: 3, password: null },
      1,
    );
    expect(outcome).toEqual({ ok: false, error: { kind: 'cancelled', params: {} } });
    expect(figures.some((p) => p.phase === 2 && p.done > 0)).toBe(true);
    expect(readdirSync(home).filter((n) => n.startsWith('large.dvx'))).toEqual([]);
  });
});
