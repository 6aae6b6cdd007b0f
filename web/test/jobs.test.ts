// Job windows on fake timers: when the window shows, where it sits, its keys, pause and cancel, the
// tray, its figures, and the application's busy state around jobs and modal runs.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { handleKey, type KeyTarget } from '../src/app/keyboard';
import { newResult, type JobContext, type JobProgress } from '../src/ops/job_context';
import { formatDuration, infoLine, percentText, progressFraction } from '../src/ops/job_figures';
import { foregroundJobs, runJob } from '../src/ops/jobs';
import { OpRunner } from '../src/ops/op_runner';
import { setBridge } from '../src/shell/bridge';
import { confirmBox } from '../src/ui/boxes';
import { modalOpen } from '../src/ui/modal';
import { FakeBridge } from './support/fake_bridge';
import { press, resetPage } from './support/keys';

const never = async () => 'cancel' as const;

// A body that runs until the test lets it go, handing out its context.
function heldBody() {
  let finish!: (value: string) => void;
  let ctx!: JobContext;
  const done = new Promise<string>((resolve) => (finish = resolve));
  const body = (c: JobContext) => {
    ctx = c;
    return done;
  };
  return { body, finish, context: () => ctx };
}

const progress = (bytesDone: number, bytesTotal: number, done = 1, total = 2): JobProgress => ({ file: 'a/b.txt', done, total, bytesDone, bytesTotal });
const text = (selector: string) => document.querySelector(selector)?.textContent;

let app: HTMLElement;

beforeEach(() => {
  app = resetPage();
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  expect(foregroundJobs()).toEqual([]);
  expect(modalOpen()).toBe(false);
});

describe('figures', () => {
  it.each([
    [59.6, '1:00'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [3725, '1:02:05'],
    [0, '0:00'],
  ])('formatDuration(%s) is %s', (seconds, shown) => {
    expect(formatDuration(seconds)).toBe(shown);
  });

  it('the percentage is rounded down, empty at 0, and never runs past 100', () => {
    expect(percentText(progressFraction(progress(999, 1000)))).toBe('99%');
    expect(percentText(progressFraction(progress(0, 1000)))).toBe('');
    expect(percentText(progressFraction(progress(0, 0, 0, 0)))).toBe('');
    expect(percentText(progressFraction(progress(0, 0, 3, 4)))).toBe('75%');
    expect(percentText(progressFraction(progress(1200, 1000)))).toBe('100%');
  });

  it('speed only after the first second, time left only above 2 seconds', () => {
    expect(infoLine(progress(1000, 5000), 1)).toBe('1 / 2 items  -  1\u00a0000 / 5\u00a0000 bytes');
    expect(infoLine(progress(2048, 10240), 2)).toBe('1 / 2 items  -  2\u00a0048 / 10\u00a0240 bytes  -  1.00 KB/s  -  0:08 left');
    expect(infoLine(progress(2048, 4096), 2)).toBe('1 / 2 items  -  2\u00a0048 / 4\u00a0096 bytes  -  1.00 KB/s');
  });
});

describe('runJob', () => {
  it('shows nothing and moves no focus before 250 ms; then the window takes the keyboard', async () => {
    const job = heldBody();
    app.focus();
    const run = runJob('Copying', job.body, never);
    await vi.advanceTimersByTimeAsync(249);
    expect(document.querySelector('.jobwin')).toBeNull();
    expect([modalOpen(), document.activeElement]).toEqual([false, app]);
    expect(foregroundJobs().map((j) => j.title)).toEqual(['Copying']);
    await vi.advanceTimersByTimeAsync(1);
    expect(document.querySelector('.overlay.job-overlay > .jobwin')).not.toBeNull();
    expect(text('.job-name')).toBe('Copying');
    expect(text('.prog-file')).toBe('Preparing...');
    expect(Array.from(document.querySelectorAll('.job-btns .btn'), (b) => b.textContent)).toEqual(['Background (F2)', 'Pause', 'Cancel (Esc)']);
    expect(document.activeElement?.className).toBe('btn job-bg');
    expect(modalOpen()).toBe(true);
    job.finish('ok');
    expect(await run).toEqual({ result: 'ok', background: false });
    expect(document.querySelector('.jobwin')).toBeNull();
    expect(document.activeElement).toBe(app);
  });

  it('a job ending within 250 ms never shows', async () => {
    const run = runJob('Deleting', async () => 7, never);
    expect(await run).toEqual({ result: 7, background: false });
    await vi.advanceTimersByTimeAsync(500);
    expect(document.querySelector('.jobwin, .job-overlay')).toBeNull();
  });

  it('a window that comes up while a dialog is open sits behind it and leaves the focus there', async () => {
    const job = heldBody();
    const run = runJob('Copying', job.body, never);
    const question = confirmBox('File exists', 'x');
    const focused = document.activeElement;
    await vi.advanceTimersByTimeAsync(300);
    const overlays = Array.from(document.querySelectorAll('.overlay'));
    expect(overlays.map((o) => o.classList.contains('job-overlay'))).toEqual([true, false]);
    expect(document.activeElement).toBe(focused);
    press('Escape');
    expect(await question).toBe(false);
    job.finish('');
    await run;
  });

  it('paints at most every 60 ms, the latest figures also when none follow, and 99.9 % reads 99%', async () => {
    const job = heldBody();
    const run = runJob('Copying', job.body, never);
    await vi.advanceTimersByTimeAsync(300);
    job.context().progress({ ...progress(999, 1000), file: 'first' });
    job.context().progress({ ...progress(1000, 1000), file: 'second' });
    expect([text('.prog-file'), text('.job-pct')]).toEqual(['first', '99%']);
    await vi.advanceTimersByTimeAsync(60);
    expect([text('.prog-file'), text('.job-pct')]).toEqual(['second', '100%']);
    await vi.advanceTimersByTimeAsync(60);
    job.context().progress({ ...progress(1000, 1000), file: 'third' });
    expect([text('.prog-file'), text('.job-pct')]).toEqual(['third', '100%']);
    job.context().status?.('Scanning...');
    expect(text('.prog-file')).toBe('Scanning...');
    job.finish('');
    await run;
  });

  it('P pauses and resumes, also for work that follows the pause signal; a cancel during the pause ends the wait within 120 ms', async () => {
    const job = heldBody();
    const run = runJob('Copying', job.body, never);
    await vi.advanceTimersByTimeAsync(300);
    job.context().progress(progress(10, 100));
    expect(job.context().wait!()).toBeUndefined();
    const pauses: boolean[] = [];
    job.context().pauseSignal!.watch((paused) => pauses.push(paused));
    // P by its place on the keyboard, here of a Russian layout, which types «з» there
    press('з', { code: 'KeyP' });
    expect([job.context().pauseSignal!.paused, pauses]).toEqual([true, [true]]);
    expect([text('.job-pause'), document.querySelector('.jobwin.paused') !== null]).toEqual(['Resume', true]);
    expect(text('.prog-file')).toBe('Paused  -  a/b.txt');
    let waited = false;
    void job.context().wait!()!.then(() => (waited = true));
    await vi.advanceTimersByTimeAsync(1000);
    expect(waited).toBe(false);
    press('Escape');
    expect([job.context().cancelled(), text('.prog-file'), (document.querySelector('.job-cancel') as HTMLButtonElement).disabled]).toEqual([true, 'Cancelling...', true]);
    expect(text('.job-pause')).toBe('Pause');
    expect([job.context().pauseSignal!.paused, pauses]).toEqual([false, [true, false]]);
    await vi.advanceTimersByTimeAsync(120);
    expect(waited).toBe(true);
    job.finish('');
    await run;
  });

  it('Tab cycles through the buttons; B (here of a Russian layout) sends the job to the tray and gives the focus back', async () => {
    const job = heldBody();
    const opener = document.createElement('button');
    app.append(opener);
    opener.focus();
    const run = runJob('Moving', job.body, never);
    await vi.advanceTimersByTimeAsync(300);
    press('Tab');
    expect(document.activeElement?.className).toBe('btn job-pause');
    press('Tab', { shiftKey: true });
    press('Tab', { shiftKey: true });
    expect(document.activeElement?.className).toBe('btn job-cancel');
    press('И', { code: 'KeyB', shiftKey: true });
    expect(document.querySelector('.job-overlay')).toBeNull();
    expect(document.querySelector('.job-tray')?.getAttribute('aria-label')).toBe('Background operations');
    expect(document.querySelector('.job-tray > .jobwin.bg')).not.toBeNull();
    expect(Array.from(document.querySelectorAll('.jobwin .btn'), (b) => b.textContent)).toEqual(['Pause', 'Cancel']);
    expect([modalOpen(), foregroundJobs(), document.activeElement]).toEqual([false, [], opener]);
    job.finish('x');
    expect(await run).toEqual({ result: 'x', background: true });
    expect(document.querySelector('.jobwin')).toBeNull();
  });

  it('background jobs stack in the tray in start order; one started there never takes the keyboard', async () => {
    const first = heldBody();
    const second = heldBody();
    const runs = [runJob('One', first.body, never, { startInBackground: true }), runJob('Two', second.body, never, { startInBackground: true })];
    await vi.advanceTimersByTimeAsync(300);
    expect(Array.from(document.querySelectorAll('.job-tray .job-name'), (n) => n.textContent)).toEqual(['One', 'Two']);
    expect(modalOpen()).toBe(false);
    first.finish('');
    second.finish('');
    await Promise.all(runs);
  });

  it('a job that may not go to the background has no background button and ignores F2', async () => {
    const job = heldBody();
    const run = runJob('Renaming', job.body, never, { canBackground: false, startInBackground: true });
    await vi.advanceTimersByTimeAsync(300);
    expect(document.activeElement?.className).toBe('btn job-cancel');
    press('F2');
    expect(foregroundJobs()).toHaveLength(1);
    job.finish('');
    await run;
  });

  it('passes the body error on after the window has gone', async () => {
    const run = runJob('Copying', async () => {
      await new Promise((resolve) => setTimeout(resolve, 400));
      throw new Error('Disk gone');
    }, never);
    const caught = run.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(400);
    expect(await caught).toBe('Disk gone');
    expect(document.querySelector('.jobwin')).toBeNull();
  });

  it('a dragged background window stays inside the page', async () => {
    const job = heldBody();
    const run = runJob('Copying', job.body, never, { startInBackground: true });
    const win = document.querySelector<HTMLElement>('.jobwin')!;
    const title = win.querySelector('.job-title')!;
    title.dispatchEvent(new MouseEvent('pointerdown', { bubbles: true, button: 0, clientX: 10, clientY: 10 }));
    expect(win.classList.contains('free')).toBe(true);
    expect(win.parentElement).toBe(document.body);
    title.dispatchEvent(new MouseEvent('pointermove', { clientX: 5000, clientY: 5000 }));
    expect([win.style.left, win.style.top]).toEqual([`${window.innerWidth - 80}px`, `${window.innerHeight - 30}px`]);
    title.dispatchEvent(new MouseEvent('pointermove', { clientX: -50, clientY: -50 }));
    expect([win.style.left, win.style.top]).toEqual(['0px', '0px']);
    title.dispatchEvent(new MouseEvent('pointerup', {}));
    title.dispatchEvent(new MouseEvent('pointermove', { clientX: 300, clientY: 300 }));
    expect(win.style.left).toBe('0px');
    job.finish('');
    await run;
  });
});

describe('the busy page', () => {
  function keyTarget(ops: OpRunner, executed: string[]): KeyTarget {
    return {
      commandFor: (combo) => (combo === 'F5' ? 'copy' : undefined),
      exec: async (id) => void executed.push(id),
      typeChar: () => false,
      lineHoldsText: () => false,
      busy: () => ops.busy,
      busyKey: (combo) => ops.busyKey(combo),
      pressedBeforeMove: () => false,
    };
  }

  it('before the window shows, F5 does nothing, F2 sends the job away and Esc cancels the newest', async () => {
    const ops = new OpRunner(() => {});
    const executed: string[] = [];
    const target = keyTarget(ops, executed);
    const older = heldBody();
    const newer = heldBody();
    const runs = [runJob('One', older.body, never), runJob('Two', newer.body, never)];
    const send = (key: string) => {
      const event = new KeyboardEvent('keydown', { key, cancelable: true });
      handleKey(target, event);
      return event.defaultPrevented;
    };
    expect(send('F5')).toBe(true);
    expect(executed).toEqual([]);
    send('Escape');
    expect([older.context().cancelled(), newer.context().cancelled()]).toEqual([false, true]);
    send('F2');
    expect(foregroundJobs().map((j) => j.title)).toEqual(['One']);
    older.finish('');
    newer.finish('');
    await Promise.all(runs);
    expect(ops.busy).toBe(false);
    send('F5');
    expect(executed).toEqual(['copy']);
  });

  it('a modal run that reports once shows its dialog at 250 ms with that report, never over its own question', async () => {
    const ops = new OpRunner(() => {});
    const held = heldBody();
    const run = ops.runOp('Computing checksums', (ctx) => {
      ctx.progress(progress(400, 800, 0, 1));
      return held.body(ctx);
    });
    await vi.advanceTimersByTimeAsync(249);
    expect(document.querySelector('.dialog')).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect([text('.dlg-title'), text('.prog-file'), text('.prog-info')]).toEqual(['Computing checksums', 'a/b.txt', '0 / 1 items  -  400 / 800 bytes']);
    press('Escape');
    expect([held.context().cancelled(), document.querySelector('.dialog')]).toEqual([true, null]);
    held.finish('');
    await run;

    const asking = heldBody();
    const question = ops.runOp('Renaming', async (ctx) => {
      const choice = await ctx.conflict('a.txt', { name: 'a.txt', isDir: false, size: 1, mtime: 0 }, { name: 'a.txt', isDir: false, size: 2, mtime: 0 });
      return choice + (await asking.body(ctx));
    });
    await vi.advanceTimersByTimeAsync(300);
    expect([...document.querySelectorAll('.dlg-title')].map((title) => title.textContent)).toEqual(['File exists']);
    press('s');
    await vi.advanceTimersByTimeAsync(0);
    expect([...document.querySelectorAll('.dlg-title')].map((title) => title.textContent)).toEqual(['Renaming']);
    asking.finish(' then done');
    expect(await question).toBe('skip then done');
  });

  it('a modal run is busy, opens its progress dialog only after 250 ms, and Esc cancels it', async () => {
    const toasts: string[] = [];
    const ops = new OpRunner((t) => toasts.push(t));
    const run = ops.runOp('Renaming', async (ctx) => {
      ctx.progress(progress(1, 10));
      expect(document.querySelector('.dialog')).toBeNull();
      await new Promise((resolve) => setTimeout(resolve, 300));
      ctx.progress(progress(5, 10));
      expect(text('.dlg-title')).toBe('Renaming');
      expect(ops.busy).toBe(true);
      ops.busyKey('Esc');
      return ctx.cancelled();
    });
    await vi.advanceTimersByTimeAsync(300);
    expect(await run).toBe(true);
    expect([ops.busy, document.querySelector('.dialog')]).toEqual([false, null]);
  });
});

// A write the core undid while the job ran, or left with its old content kept, is a problem of the job: its
// report lists it, and the core forgets it then.
describe("a job's report", () => {
  afterEach(() => setBridge(undefined));

  it('lists the writes a crash cut off, each once', async () => {
    const bridge = new FakeBridge({
      fs_restored: () => [{ id: 'n1', path: '/data/a.txt', failure: { kind: 'changedAfterCrash', name: '/data/.a.txt.tbrx-old-k1' } }],
      fs_restored_shown: () => null,
    });
    setBridge(bridge);
    const result = await new OpRunner(() => {}).runOp('Copying', async () => newResult());
    expect(result.errors).toEqual(['/data/a.txt: The file was changed after a crash cut off its write; its old content is kept in /data/.a.txt.tbrx-old-k1']);
    expect(bridge.calls.map((c) => c.command)).toEqual(['fs_restored', 'fs_restored_shown']);
    expect(bridge.calls[1]?.args).toEqual({ ids: ['n1'] });
  });
});
