// The archive commands end to end: the page's bridge in Chromium against quorvastile-serve, creating,
// listing, reading and extracting real archives while polling the progress cells, and cancelling.
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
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
type Outcome = { ok: true; value: unknown } | { ok: false; error: string };

let home: string;
let opened: Harness | undefined;
let page: Page;

const PASSWORD = 'sturdy passphrase';
const SMALL = 'alpha\n';

function at(...names: string[]): Location {
  return { drive: 'C', path: join(home, ...names).split('/').filter(Boolean) };
}

// Text that compresses, large enough that compressing it shows in the progress polls.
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
        return { ok: false as const, error: error instanceof Error ? error.message : String(error) };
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

// Starts a create in the page and polls dvx_progress as fast as the bridge answers until it settles;
// `cancelAt` sends dvx_cancel once a poll shows the job compressing with that many bytes done (a poll
// before the job has started still shows the cells of the command before it).
async function createWhilePolling(
  args: Record<string, unknown>,
  cancelAt?: number,
): Promise<{ outcome: Outcome; polls: Progress[]; final: Progress }> {
  return page.evaluate(
    async ([values, cancelDone]) => {
      const bridge = window.qvHarness.bridge!;
      const polls: Progress[] = [];
      let settled = false;
      const job = bridge.invoke('dvx_create', values).then(
        (value) => ({ ok: true as const, value }),
        (error: unknown) => ({ ok: false as const, error: error instanceof Error ? error.message : String(error) }),
      );
      void job.then(() => (settled = true));
      let cancelled = false;
      while (!settled) {
        const progress = await bridge.invoke<Progress>('dvx_progress');
        polls.push(progress);
        if (cancelDone !== undefined && !cancelled && progress.phase === 2 && progress.done >= cancelDone) {
          cancelled = true;
          await bridge.invoke('dvx_cancel');
        }
      }
      const outcome = await job;
      return { outcome, polls, final: await bridge.invoke<Progress>('dvx_progress') };
    },
    [args, cancelAt] as const,
  );
}

// The phases in the order the polls saw them, repeats collapsed.
function phaseRuns(polls: Progress[]): number[] {
  const runs: number[] = [];
  for (const { phase } of polls) if (runs[runs.length - 1] !== phase) runs.push(phase);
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
      it(`creates, lists and reads ${name} while the progress is polled`, async () => {
        const { outcome, polls, final } = await createWhilePolling({
          ...at(name),
          sources: [at('tree')],
          level,
          password,
        });
        expect(outcome).toEqual({ ok: true, value: null });
        expect(polls.length).toBeGreaterThan(0);
        // The first poll may come before the job starts and see the last run's phase; after it the
        // phases only move forward, to 3, which the read after the job's end always shows. A password's
        // key derivation keeps phase 1 long enough to see, and level 5 keeps phase 2; a stored body may
        // pass phase 2 between two polls.
        const runs = phaseRuns([...polls, final]);
        const fresh = runs.length > 1 && (runs[0] === 0 || runs[0] === 3) ? runs.slice(1) : runs;
        expect(fresh.every((phase, i) => i === 0 || phase > fresh[i - 1]!)).toBe(true);
        expect(fresh[fresh.length - 1]).toBe(3);
        if (password) expect(fresh[0]).toBe(1);
        if (level === 5) expect(fresh).toContain(2);
        const bulky = readFileSync(join(home, 'tree', 'sub', 'bulky.txt')).length;
        expect(final).toEqual({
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
        const after = await value<Progress>('dvx_progress', {});
        expect(after.done).toBeGreaterThan(0);
        expect(after.filesTotal).toBe(0); // reading reset the counters of the create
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
        warnings: ["'tree/small.txt': already exists (skipped)", "'tree/sub/deeper/note.md': already exists (skipped)"],
      },
    });
    expect(readFileSync(join(home, 'some', 'small.txt'), 'utf8')).toBe('mine\n');
    expect(await extract('some', { ...selection, overwrite: 'rename' })).toEqual({ ok: true, value: null });
    expect(readFileSync(join(home, 'some', 'small (1).txt'), 'utf8')).toBe(SMALL);
    expect(readFileSync(join(home, 'some', 'sub', 'deeper', 'note (1).md'), 'utf8')).toBe('# note\n');
    expect(await extract('some', { ...selection, overwrite: 'overwrite' })).toEqual({ ok: true, value: null });
    expect(readFileSync(join(home, 'some', 'small.txt'), 'utf8')).toBe(SMALL);
  });

  it('answers a wrong or missing password with the DVX_PASSWORD: text', async () => {
    const archive = at('level0-locked.dvx');
    const wrong = 'DVX_PASSWORD:Wrong password, or the archive is damaged / has been tampered with.';
    expect(await invoke('dvx_index', { ...archive, password: 'not the one at all' })).toEqual({ ok: false, error: wrong });
    expect(await invoke('dvx_read', { ...archive, password: 'not the one at all', name: 'tree/small.txt', limit: null })).toEqual({
      ok: false,
      error: wrong,
    });
    const missing = await invoke('dvx_index', { ...archive, password: null });
    expect(missing.ok).toBe(false);
    expect(!missing.ok && missing.error.startsWith('DVX_PASSWORD:This archive is encrypted and a password is required.')).toBe(true);
  });

  it('cancels a large create with "Cancelled." and leaves no temporary file', async () => {
    mkdirSync(join(home, 'large'));
    writeFileSync(join(home, 'large', 'sparse.bin'), '');
    truncateSync(join(home, 'large', 'sparse.bin'), 8 * 1024 ** 3); // sparse: nothing is written to disk
    const { outcome, polls } = await createWhilePolling(
      { ...at('large.dvx'), sources: [at('large')], level: 3, password: null },
      1,
    );
    expect(outcome).toEqual({ ok: false, error: 'Cancelled.' });
    expect(polls.some((p) => p.phase === 2 && p.done > 0)).toBe(true);
    expect(readdirSync(home).filter((n) => n.startsWith('large.dvx'))).toEqual([]);
  });
});
