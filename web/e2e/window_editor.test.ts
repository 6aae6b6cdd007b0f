// The editor in the desktop window (WebKitGTK under its own Xvfb), driven by the X keyboard and mouse: typing on
// the last line of a long file keeps the caret in sight and the position current, and clicks on the title bar
// and the dimmed margin leave the keys with the editor; keys typed on at once after F4 all reach it, in order. A
// close request of the window (as a window manager sends for its close button or Alt+F4) and Alt+X ask about
// unsaved text first, and close at once without it.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PATIENCE_MS } from '../vite/test_patience';
import { tempHome } from './support';
import { runTool, runWindow, startDisplay, type Display, type WindowRun } from './window_host';

let display: Display;

beforeAll(async () => {
  display = await startDisplay();
});

afterAll(() => {
  display?.stop();
});

// Runs inside the window's page: reports each state the test's keys and clicks lead to, with the places to
// click next. Each state is waited for up to `patienceMs`.
async function editorInTheWindow(patienceMs: number): Promise<void> {
  const { report, close } = window.qvWindow;
  const until = async (test: () => boolean): Promise<boolean> => {
    const end = Date.now() + patienceMs;
    while (!test()) {
      if (Date.now() > end) return false;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return true;
  };
  const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
  const centre = (selector: string) => {
    const { left, top, width, height } = document.querySelector(selector)!.getBoundingClientRect();
    return [Math.round(left + width / 2), Math.round(top + height / 2)];
  };
  const caretInView = () => {
    const box = document.querySelector<HTMLElement>('.ed-ta')!;
    const mark = box.querySelector('.ed-caret')!.getBoundingClientRect();
    const area = box.getBoundingClientRect();
    return mark.top >= area.top + box.clientTop && mark.bottom <= area.top + box.clientTop + box.clientHeight && mark.left >= area.left && mark.right <= area.right;
  };
  const lastDrawn = () => Array.from(document.querySelectorAll('.ed-line')).at(-1)?.textContent;
  await until(() => text('.panel.left .row.cur .nm') === 'long.txt' && document.activeElement?.classList.contains('cmd-input') === true);
  await report({ ready: true });
  await until(() => document.querySelector('.ed-line') !== null);
  await report({ opened: true });
  await until(() => lastDrawn() === 'typed');
  await report({ typed: { last: lastDrawn(), place: text('.v-bar .v-info:last-child'), inView: caretInView() }, title: centre('.v-title') });
  await until(() => text('.v-info') === 'saved');
  await report({ saved: text('.v-info'), margin: [8, 8] });
  await until(() => !document.querySelector('.overlay'));
  await report({ closed: !document.querySelector('.overlay') });
  await close();
}

// Runs inside the window's page: reports when F4 may be pressed, and once the editor has saved, whether the keys
// typed on after F4 came before it showed the text; then closes the window.
async function typedAheadInTheWindow(patienceMs: number): Promise<void> {
  const { report, close } = window.qvWindow;
  const until = async (test: () => boolean): Promise<void> => {
    const end = Date.now() + patienceMs;
    while (!test() && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
  };
  const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
  await until(() => text('.panel.left .row.cur .nm') === 'ahead.txt' && document.activeElement?.classList.contains('cmd-input') === true);
  // the first key press that reaches the page while the editor's text is not shown yet
  let early = false;
  document.addEventListener('keydown', (event) => (early ||= event.key !== 'F4' && !document.querySelector('.ed-line')), true);
  await report({ ready: true });
  await until(() => text('.v-info') === 'saved');
  await report({ saved: text('.v-info'), early });
  await close();
}

// Runs inside the window's page: reports the editor's states that the test's keys and close requests lead to (a
// window that closed too soon sends no more reports); the window closes only by the test's requests.
async function closeAsksInTheWindow(patienceMs: number): Promise<void> {
  const { report } = window.qvWindow;
  const until = async (test: () => boolean): Promise<void> => {
    const end = Date.now() + patienceMs;
    while (!test() && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
  };
  const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
  const asking = () => text('.dlg-title') !== null;
  await until(() => text('.panel.left .row.cur .nm') === 'notes.txt' && document.activeElement?.classList.contains('cmd-input') === true);
  await report({ ready: true });
  await until(() => document.querySelector('.ed-line') !== null);
  await report({ opened: true });
  await until(() => text('.ed-line') === 'xythe notes');
  await report({ typed: true });
  for (let round = 1; round <= 3; round++) {
    await until(asking);
    await report({ asked: round, title: text('.dlg-title') });
    if (round === 3) return;
    await until(() => !asking());
    await report({ back: round, open: document.querySelector('.editor') !== null, title: text('.v-title'), text: text('.ed-line') });
  }
}

const keys = (...names: string[]) => runTool(display, 'xtest_keys', ['Quorvastile', ...names]);
const keysAtOnce = (...names: string[]) => runTool(display, 'xtest_keys', ['--gap', '0', 'Quorvastile', ...names]);
const click = ([x, y]: number[]) => runTool(display, 'xtest_click', ['Quorvastile', String(x), String(y), '1']);
const closeRequest = () => runTool(display, 'x_close_request', ['Quorvastile']);

// Runs the window on `home` with `script` in its page; the step of each report runs once those before it are done.
async function runSteps(script: (patienceMs: number) => Promise<void>, home: string, step: (report: Record<string, unknown>) => Promise<void>): Promise<WindowRun> {
  let steps: Promise<unknown> = Promise.resolve();
  const run = await runWindow(display, script, [PATIENCE_MS], { HOME: home }, (report) => void (steps = steps.then(() => step(report))), 'window_report.ts');
  await steps;
  return run;
}

describe('the editor in the desktop window', () => {
  it('keeps the caret in sight and the position current while typing on the last line; clicks beside the text keep its keys', async () => {
    const home = tempHome();
    const lines = Array.from({ length: 200 }, (_, i) => `line ${i + 1}\n`).join('');
    writeFileSync(join(home, 'long.txt'), lines);
    const { reports, code } = await runSteps(editorInTheWindow, home, async (report) => {
      if (report.ready) await keys('F4');
      if (report.opened) await keys('ctrl+End', 't', 'y', 'p', 'e', 'd');
      if (report.title) {
        await click(report.title as number[]);
        await keys('x', 'ctrl+s');
      }
      if (report.margin) {
        await click(report.margin as number[]);
        await keys('Escape');
      }
    });
    expect({ reports: reports.map(({ title: _t, margin: _m, ...rest }) => rest), code }).toEqual({
      reports: [{ ready: true }, { opened: true }, { typed: { last: 'typed', place: 'Ln 201, Col 6', inView: true } }, { saved: 'saved' }, { closed: true }],
      code: 0,
    });
    expect(readFileSync(join(home, 'long.txt'), 'utf8')).toBe(`${lines}typedx`);
  });

  it('takes every key typed on at once after F4, in order, before it shows the text: Ctrl+End, a word, Ctrl+S', async () => {
    const home = tempHome();
    const lines = Array.from({ length: 200 }, (_, i) => `line ${i + 1}\n`).join('');
    writeFileSync(join(home, 'ahead.txt'), lines);
    const { reports, code } = await runSteps(typedAheadInTheWindow, home, async (report) => {
      if (report.ready) await keysAtOnce('F4', 'ctrl+End', 't', 'y', 'p', 'e', 'd', 'ctrl+s');
    });
    expect({ reports, code }).toEqual({ reports: [{ ready: true }, { saved: 'saved', early: true }], code: 0 });
    expect(readFileSync(join(home, 'ahead.txt'), 'utf8')).toBe(`${lines}typed`);
  });

  it('a close request or Alt+X with unsaved text asks first: Back to editing keeps the window and the text, Save writes, then it closes', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'notes.txt'), 'the notes\n');
    const { reports, code } = await runSteps(closeAsksInTheWindow, home, async (report) => {
      if (report.ready) await keys('F4');
      if (report.opened) await keys('x', 'y');
      if (report.typed) await closeRequest();
      if (report.asked === 1) await keys('Escape');
      if (report.back === 1) await keys('alt+x');
      if (report.asked === 2) await keys('Escape');
      if (report.back === 2) await closeRequest();
      if (report.asked === 3) await keys('s');
    });
    const back = { open: true, title: '* notes.txt', text: 'xythe notes' };
    expect({ reports, code }).toEqual({
      reports: [
        { ready: true },
        { opened: true },
        { typed: true },
        { asked: 1, title: 'Unsaved changes' },
        { back: 1, ...back },
        { asked: 2, title: 'Unsaved changes' },
        { back: 2, ...back },
        { asked: 3, title: 'Unsaved changes' },
      ],
      code: 0,
    });
    expect(readFileSync(join(home, 'notes.txt'), 'utf8')).toBe('xythe notes\n');
  });

  it('without unsaved text a close request closes the window at once, the editor open', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'notes.txt'), 'the notes\n');
    const { reports, code } = await runSteps(closeAsksInTheWindow, home, async (report) => {
      if (report.ready) await keys('F4');
      if (report.opened) await closeRequest();
    });
    expect({ reports, code }).toEqual({ reports: [{ ready: true }, { opened: true }], code: 0 });
  });
});
