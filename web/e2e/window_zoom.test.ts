// The desktop window (1360 x 860) zoomed by its web view with Ctrl+= on the real keyboard, in the default skin
// and in High Visibility: at 150, 200 and 300 % each panel shows whole rows whose names keep their first eight
// characters, all ten function keys and the top bar's controls are inside the window and uncovered, and each
// menu opened by a click on its name drops down under it, inside the window, its last entry in sight after End.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { zoomLabel, zoomSteps } from '../src/ui/zoom';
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

interface Step {
  factor: number;
  leastRows: number;
}

// Runs inside the window's page, in `skin` (stored first, as a user's earlier choice, and the page loaded
// again). Reports "ready", then at each step its problems and where the menu names are (in the window's
// pixels), then for each menu, once its drop-down is open and once End has gone to its last entry, the
// problems of that menu.
async function zoomedWindow(patienceMs: number, skin: string, steps: { label: string; factor: number; leastRows: number }[], menus: number): Promise<void> {
  const { report, close } = window.qvWindow;
  const { layoutProblems, menuProblems, centres } = window.qvLayout;
  if (localStorage.getItem('tolbrenix.skin') !== JSON.stringify(skin)) {
    localStorage.setItem('tolbrenix.skin', JSON.stringify(skin));
    location.reload();
    return;
  }
  const until = async (test: () => boolean): Promise<void> => {
    const end = Date.now() + patienceMs;
    while (!test()) {
      if (Date.now() > end) throw new Error('the window did not get there');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  };
  const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const open = (index: number) => document.querySelectorAll('.menu-name')[index]?.classList.contains('on') === true;
  try {
    await until(() => document.querySelector('.panel.left .row.cur') !== null && document.activeElement?.classList.contains('cmd-input') === true);
    await report({ ready: true });
    for (const step of steps) {
      // the web view's zoom narrows the page's viewport: laid out anew once it has
      await until(() => document.querySelector('.zoom-pct')?.textContent === step.label && Math.abs(window.innerWidth * step.factor - 1360) < 2);
      await frames();
      const names = centres('.topmenu .mb').map(([x, y]) => [Math.round(x * step.factor), Math.round(y * step.factor)]);
      await report({ step: step.label, problems: layoutProblems(step.leastRows), names });
      for (let index = 0; index < menus; index++) {
        await until(() => open(index) && document.querySelector('.menu-drop .menu-item') !== null);
        await frames();
        const atFirst = menuProblems(index, false);
        await report({ menu: index });
        await until(() => document.querySelector('.menu-drop .menu-item:last-child')?.classList.contains('on') === true);
        await frames();
        await report({ menuChecked: index, problems: [...atFirst, ...menuProblems(index, true)] });
        await until(() => document.querySelector('.menu-overlay') === null);
      }
    }
  } catch (error) {
    await report({ failed: String(error) });
  }
  await close();
}

const keys = (...names: string[]) => runTool(display, 'xtest_keys', ['Quorvastile', ...names]);
const click = ([x, y]: number[]) => runTool(display, 'xtest_click', ['Quorvastile', String(x), String(y), '1']);

// Ctrl+= from one zoom factor to the next.
function zoomKeys(from: number, to: number): string[] {
  const presses = zoomSteps.indexOf(to) - zoomSteps.indexOf(from);
  return Array.from({ length: presses }, () => 'ctrl+equal');
}

// 300 % of 860 pixels leaves High Visibility's 36-pixel rows the room for two beside its bars.
describe.each([
  ['talvern', [4, 4, 4]],
  ['highvis', [4, 4, 2]],
])('the desktop window zoomed in the skin %s', (skin, leastRows) => {
  it('shows whole rows with readable names, all ten keys, the top bar and each menu under its name at 150, 200 and 300 %', async () => {
    const home = tempHome();
    for (const folder of ['Desktop', 'Documents', 'Downloads', 'Music', 'Pictures', 'Projects', 'Videos']) mkdirSync(join(home, folder));
    writeFileSync(join(home, 'holiday-photos-2026.zip'), 'x'.repeat(3000));
    const steps: Step[] = [1.5, 2, 3].map((factor, i) => ({ factor, leastRows: leastRows[i] }));
    const menus = 6;
    const problems: string[] = [];
    let actions: Promise<unknown> = Promise.resolve();
    let names: number[][] = [];
    let at = 1;
    let checked = 0;
    const act = (report: Record<string, unknown>): Promise<unknown> => {
      if (report.ready) return keys(...zoomKeys(1, steps[0].factor));
      if (typeof report.step === 'string') {
        problems.push(...(report.problems as string[]).map((p) => `${report.step} ${p}`));
        names = report.names as number[][];
        at = steps.find((s) => zoomLabel(s.factor) === report.step)!.factor;
        return click(names[0]);
      }
      if (typeof report.menu === 'number') return keys('End');
      if (typeof report.menuChecked === 'number') {
        problems.push(...(report.problems as string[]).map((p) => `${zoomLabel(at)} ${p}`));
        checked++;
        const next = report.menuChecked + 1;
        if (next < menus) return keys('Escape').then(() => click(names[next]));
        const following = steps.find((s) => s.factor > at);
        return keys('Escape', ...(following ? zoomKeys(at, following.factor) : []));
      }
      if (report.failed) problems.push(String(report.failed));
      return Promise.resolve();
    };
    const { code } = await runWindow(
      display,
      zoomedWindow,
      [PATIENCE_MS, skin, steps.map((s) => ({ label: zoomLabel(s.factor), ...s })), menus],
      { HOME: home },
      (report) => void (actions = actions.then(() => act(report))),
      'zoomed_harness.ts',
    );
    await actions;
    expect(problems).toEqual([]);
    expect(checked).toBe(steps.length * menus);
    expect(code).toBe(0);
  });
});
