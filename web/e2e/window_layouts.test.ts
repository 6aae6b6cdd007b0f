// Keys in the desktop window (WebKitGTK under its own Xvfb) with a keyboard layout other than US, pressed by
// the X key codes of their places: with only a Russian layout, Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V select, copy,
// cut and paste in the editor and in a dialog's text field, text copied in another program included; on the
// command line Ctrl+V and Shift+Insert paste such text, with the US layout too; on a French layout the key
// labelled "-" zooms out and the à key, in the US 0 place, resets the zoom.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PATIENCE_MS } from '../vite/test_patience';
import { tempHome } from './support';
import { clipboardHolding, runTool, runWindow, setLayout, startDisplay, type Display } from './window_host';

let display: Display;

beforeAll(async () => {
  display = await startDisplay();
});

afterAll(() => {
  display?.stop();
});

interface Awaited {
  name: string;
  selector: string;
  // the element's text; without it, the element being there
  text?: string;
}

// Runs inside the window's page: reports "ready" once the keys reach the panels with the cursor on `file`, then
// each state in turn as it comes (up to `patienceMs` each), and closes the window after the last.
async function statesInTheWindow(patienceMs: number, file: string, states: Awaited[]): Promise<void> {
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
  await until(() => text('.panel.left .row.cur .nm') === file && document.activeElement?.classList.contains('cmd-input') === true);
  await report({ ready: true });
  for (const state of states) {
    const reached = await until(() => (state.text === undefined ? document.querySelector(state.selector) !== null : text(state.selector) === state.text));
    await report({ [state.name]: reached });
    if (!reached) break;
  }
  await close();
}

const keys = (...names: string[]) => runTool(display, 'xtest_keys', ['Quorvastile', ...names]);

// X key codes of the places of the US letters and digits used here, the same on every layout.
const PLACE = { A: 'code:38', C: 'code:54', S: 'code:39', V: 'code:55', X: 'code:53', 1: 'code:10', 6: 'code:15', 0: 'code:19' } as const;
const ctrl = (place: keyof typeof PLACE) => `ctrl+${PLACE[place]}`;

// Runs the window on `home` with the cursor on `file`; `keysFor` gives the keys to press after each report.
async function keysInTheWindow(home: string, file: string, states: Awaited[], keysFor: (report: string) => string[]): Promise<Record<string, unknown>[]> {
  let steps: Promise<unknown> = Promise.resolve();
  const { reports, code } = await runWindow(display, statesInTheWindow, [PATIENCE_MS, file, states], { HOME: home }, (report) => {
    const pressed = keysFor(Object.keys(report)[0]);
    if (pressed.length > 0) steps = steps.then(() => keys(...pressed));
  }, 'window_report.ts');
  await steps;
  expect(code).toBe(0);
  return reports;
}

const EDITOR_OPEN: Awaited = { name: 'opened', selector: '.editor .ed-line' };
const SAVED: Awaited = { name: 'saved', selector: '.v-info', text: 'saved' };

// With "1" typed on the command line, Ctrl+V and then Shift+Insert each paste the text another program holds.
async function pastesIntoTheCommandLine(): Promise<void> {
  const home = tempHome();
  writeFileSync(join(home, 'notes.txt'), 'the notes\n');
  const holder = await clipboardHolding(display, 'from elsewhere');
  try {
    const pasted = { name: 'pasted', selector: '.cmdline .cmd-text', text: '1from elsewherefrom elsewhere' };
    const reports = await keysInTheWindow(home, 'notes.txt', [pasted], (report) => (report === 'ready' ? [PLACE[1], ctrl('V'), 'shift+Insert'] : []));
    expect(reports).toEqual([{ ready: true }, { pasted: true }]);
  } finally {
    holder.stop();
  }
}

describe('with only a Russian layout', () => {
  beforeAll(() => setLayout(display, 'ru'));

  it('the editor: F4, Ctrl+A, Ctrl+C, Ctrl+End, Ctrl+V, Ctrl+S doubles the text', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'notes.txt'), 'the notes\n');
    const reports = await keysInTheWindow(home, 'notes.txt', [EDITOR_OPEN, SAVED], (report) => {
      if (report === 'ready') return ['F4'];
      if (report === 'opened') return [ctrl('A'), ctrl('C'), 'ctrl+End', ctrl('V'), ctrl('S')];
      return [];
    });
    expect(reports).toEqual([{ ready: true }, { opened: true }, { saved: true }]);
    expect(readFileSync(join(home, 'notes.txt'), 'utf8')).toBe('the notes\nthe notes\n');
  });

  it('the editor: Ctrl+V pastes text copied in another program', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'notes.txt'), 'the notes\n');
    const holder = await clipboardHolding(display, 'from elsewhere');
    try {
      const reports = await keysInTheWindow(home, 'notes.txt', [EDITOR_OPEN, SAVED], (report) => {
        if (report === 'ready') return ['F4'];
        if (report === 'opened') return ['ctrl+End', ctrl('V'), ctrl('S')];
        return [];
      });
      expect(reports).toEqual([{ ready: true }, { opened: true }, { saved: true }]);
    } finally {
      holder.stop();
    }
    expect(readFileSync(join(home, 'notes.txt'), 'utf8')).toBe('the notes\nfrom elsewhere');
  });

  it('the command line: Ctrl+V and Shift+Insert paste text copied in another program', pastesIntoTheCommandLine);

  it('the name field of Shift+F6: Ctrl+A, Ctrl+X, Ctrl+V, Ctrl+V doubles the name', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'notes.txt'), 'the notes\n');
    const states = [
      { name: 'asked', selector: '.overlay input' },
      { name: 'renamed', selector: '.panel.left .row.cur .nm', text: 'notes.txtnotes.txt' },
    ];
    const reports = await keysInTheWindow(home, 'notes.txt', states, (report) => {
      if (report === 'ready') return ['shift+F6'];
      if (report === 'asked') return [ctrl('A'), ctrl('X'), ctrl('V'), ctrl('V'), 'Return'];
      return [];
    });
    expect(reports).toEqual([{ ready: true }, { asked: true }, { renamed: true }]);
    expect(readFileSync(join(home, 'notes.txtnotes.txt'), 'utf8')).toBe('the notes\n');
  });
});

describe('with the US layout', () => {
  beforeAll(() => setLayout(display, 'us'));

  it('the command line: Ctrl+V and Shift+Insert paste text copied in another program', pastesIntoTheCommandLine);
});

describe('with a French layout', () => {
  beforeAll(() => setLayout(display, 'fr'));

  it('Ctrl with the key labelled "-" (the US 6 place) zooms out; Ctrl with à (the US 0 place) resets the zoom', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'notes.txt'), 'the notes\n');
    const states = [
      { name: 'zoomedOut', selector: '.zoom-pct', text: '90%' },
      { name: 'reset', selector: '.zoom-pct', text: '100%' },
    ];
    const reports = await keysInTheWindow(home, 'notes.txt', states, (report) => {
      if (report === 'ready') return [ctrl(6)];
      if (report === 'zoomedOut') return [ctrl(0)];
      return [];
    });
    expect(reports).toEqual([{ ready: true }, { zoomedOut: true }, { reset: true }]);
  });
});
