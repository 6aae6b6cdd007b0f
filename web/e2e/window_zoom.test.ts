// The desktop window (1360 x 860) zoomed by its web view with Ctrl+= on the real keyboard, in the default skin
// and in High Visibility, in English and in the languages with the longest menu names: at 150, 200 and 300 %
// each panel shows four whole rows whose names keep their first eight characters, all ten function keys and
// the top bar's controls are inside the window and uncovered, and each menu opened by a click on its name
// drops down under it, inside the window, its last entry in sight after End.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { menuNames } from '../src/menus/menu_names';
import { zoomLabel, zoomSteps } from '../src/ui/zoom';
import { PATIENCE_MS } from '../vite/test_patience';
import { runTool, runWindow, startDisplay, type Display } from './window_host';
import { LEAST_ROWS, ZOOMED_FACTORS, ZOOMED_LANGUAGES, ZOOMED_SKINS, zoomedHome } from './zoomed_cases';

let display: Display;

beforeAll(async () => {
  display = await startDisplay();
});

afterAll(() => {
  display?.stop();
});

interface Step {
  label: string;
  factor: number;
  menus: number; // how many menus to open at this step
}

interface Case {
  language: string;
  steps: Step[];
}

// Runs inside the window's page, in `skin`, through the cases one after another: each case's language is
// stored first, as a user's earlier choice, and the page loaded again. Reports "ready" with the case, then at
// each step its problems, where the menu names are (in the window's pixels) and what follows, then for each
// menu, once its drop-down is open and once End has gone to its last entry, the problems of that menu. After
// a case's last step it waits for the zoom to be back at 100 % before the next case.
async function zoomedWindow(patienceMs: number, skin: string, leastRows: number, cases: Case[]): Promise<void> {
  const { report, close } = window.qvWindow;
  const { layoutProblems, menuProblems, centres } = window.qvLayout;
  const at = Number(localStorage.getItem('qv-test.case') ?? '0');
  const current = cases[at]!;
  const reopen = (index: number) => {
    localStorage.setItem('qv-test.case', String(index));
    localStorage.setItem('tolbrenix.skin', JSON.stringify(skin));
    localStorage.setItem('tolbrenix.lang', JSON.stringify(cases[index]!.language));
    location.reload();
  };
  if (localStorage.getItem('tolbrenix.skin') !== JSON.stringify(skin) || localStorage.getItem('tolbrenix.lang') !== JSON.stringify(current.language)) {
    reopen(at);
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
  // the web view's zoom narrows the page's viewport: laid out anew once it has
  const zoomedTo = (label: string, factor: number) => document.querySelector('.zoom-pct')?.textContent === label && Math.abs(window.innerWidth * factor - 1360) < 2;
  try {
    await until(() => document.querySelector('.panel.left .row.cur') !== null && document.activeElement?.classList.contains('cmd-input') === true);
    await report({ ready: current.language, last: at === cases.length - 1 });
    for (const [index, step] of current.steps.entries()) {
      await until(() => zoomedTo(step.label, step.factor));
      await frames();
      const names = centres('.topmenu .mb').map(([x, y]) => [Math.round(x * step.factor), Math.round(y * step.factor)]);
      await report({ step: step.label, factor: step.factor, next: current.steps[index + 1]?.factor ?? null, menus: step.menus, problems: layoutProblems(leastRows), names });
      for (let menu = 0; menu < step.menus; menu++) {
        await until(() => open(menu) && document.querySelector('.menu-drop .menu-item') !== null);
        await frames();
        const atFirst = menuProblems(menu, false);
        await report({ menu });
        await until(() => document.querySelector('.menu-drop .menu-item:last-child')?.classList.contains('on') === true);
        await frames();
        await report({ menuChecked: menu, problems: [...atFirst, ...menuProblems(menu, true)] });
        await until(() => document.querySelector('.menu-overlay') === null);
      }
    }
    if (at < cases.length - 1) {
      await until(() => zoomedTo('100%', 1));
      reopen(at + 1);
      return;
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

// The browser's test opens every menu at every step in every language. The window, where each menu opened costs
// the run half a second, opens them at each step in English, and at 300 % in French, whose names are the
// longest and fill the top bar there.
function casesOf(languages: string[]): Case[] {
  const withMenus = (language: string, factor: number) => language === 'en' || (language === 'fr' && factor === 3);
  return languages.map((language) => ({
    language,
    steps: ZOOMED_FACTORS.map((factor) => ({ label: zoomLabel(factor), factor, menus: withMenus(language, factor) ? menuNames.length : 0 })),
  }));
}

describe.each(ZOOMED_SKINS)('the desktop window zoomed in the skin %s', (skin) => {
  it('shows four whole rows with readable names, all ten keys, the top bar and each menu under its name at 150, 200 and 300 % in each language', async () => {
    const cases = casesOf(ZOOMED_LANGUAGES);
    const problems: string[] = [];
    let actions: Promise<unknown> = Promise.resolve();
    let language = '';
    let last = false;
    let step = '';
    let factor = 1;
    let next: number | null = null;
    let menus = 0;
    let names: number[][] = [];
    let checked = 0;
    // Escape closes the last menu; then the zoom goes on to the next step, or back to 100 % for the next case.
    const onward = (...first: string[]) => {
      const presses = [...first, ...(next !== null ? zoomKeys(factor, next) : last ? [] : ['ctrl+0'])];
      return presses.length > 0 ? keys(...presses) : Promise.resolve();
    };
    const act = (report: Record<string, unknown>): Promise<unknown> => {
      if (typeof report.ready === 'string') {
        language = report.ready;
        last = report.last === true;
        return keys(...zoomKeys(1, ZOOMED_FACTORS[0]));
      }
      if (typeof report.step === 'string') {
        step = report.step;
        factor = report.factor as number;
        next = report.next as number | null;
        menus = report.menus as number;
        names = report.names as number[][];
        problems.push(...(report.problems as string[]).map((p) => `${language} ${step} ${p}`));
        return menus > 0 ? click(names[0]) : onward();
      }
      if (typeof report.menu === 'number') return keys('End');
      if (typeof report.menuChecked === 'number') {
        problems.push(...(report.problems as string[]).map((p) => `${language} ${step} ${p}`));
        checked++;
        const following = report.menuChecked + 1;
        return following < menus ? keys('Escape').then(() => click(names[following])) : onward('Escape');
      }
      if (report.failed) problems.push(`${language} ${step} ${String(report.failed)}`);
      return Promise.resolve();
    };
    const { code } = await runWindow(
      display,
      zoomedWindow,
      [PATIENCE_MS, skin, LEAST_ROWS, cases],
      { HOME: zoomedHome() },
      (report) => void (actions = actions.then(() => act(report))),
      'zoomed_harness.ts',
    );
    await actions;
    expect(problems).toEqual([]);
    expect(checked).toBe(cases.reduce((sum, c) => sum + c.steps.reduce((n, s) => n + s.menus, 0), 0));
    expect(code).toBe(0);
  });
});
