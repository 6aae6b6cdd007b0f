// The editor in the desktop window (WebKitGTK under its own Xvfb), driven by the X keyboard and mouse: typing on
// the last line of a long file keeps the caret in sight and the position current, and clicks on the title bar
// and the dimmed margin leave the keys with the editor.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PATIENCE_MS } from '../vite/test_patience';
import { tempHome } from './support';
import { runTool, runWindow, startDisplay, type Display } from './window_host';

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

describe('the editor in the desktop window', () => {
  it('keeps the caret in sight and the position current while typing on the last line; clicks beside the text keep its keys', async () => {
    const home = tempHome();
    const lines = Array.from({ length: 200 }, (_, i) => `line ${i + 1}\n`).join('');
    writeFileSync(join(home, 'long.txt'), lines);
    const keys = (...names: string[]) => runTool(display, 'xtest_keys', ['Quorvastile', ...names]);
    const click = ([x, y]: number[]) => runTool(display, 'xtest_click', ['Quorvastile', String(x), String(y), '1']);
    let steps: Promise<unknown> = Promise.resolve();
    const { reports, code } = await runWindow(
      display,
      editorInTheWindow,
      [PATIENCE_MS],
      { HOME: home },
      (report) => {
        const step = async () => {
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
        };
        steps = steps.then(step);
      },
      'window_report.ts',
    );
    await steps;
    expect({ reports: reports.map(({ title: _t, margin: _m, ...rest }) => rest), code }).toEqual({
      reports: [{ ready: true }, { opened: true }, { typed: { last: 'typed', place: 'Ln 201, Col 6', inView: true } }, { saved: 'saved' }, { closed: true }],
      code: 0,
    });
    expect(readFileSync(join(home, 'long.txt'), 'utf8')).toBe(`${lines}typedx`);
  });
});
