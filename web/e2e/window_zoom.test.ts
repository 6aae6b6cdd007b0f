// The desktop window zoomed by its web view (1360 x 860): at 150 % and 200 % the top bar keeps every button
// inside the window, the function keys show their labels whole, and each F9 menu opened from its name
// drops down under it, inside the window.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { tempHome } from './support';
import { runWindow, startDisplay, type Display } from './window_host';

let display: Display;

beforeAll(async () => {
  display = await startDisplay();
});

afterAll(() => {
  display?.stop();
});

// Runs inside the window's page, after the harness; the zoom box's buttons and the menu names take the
// presses a user's mouse gives them.
async function layoutAtZooms(steps: string[]): Promise<void> {
  const { bridge } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  const until = async (ready: () => boolean) => {
    while (!ready()) await new Promise((resolve) => setTimeout(resolve, 50));
  };
  const percent = () => document.querySelector('.zoom-pct')?.textContent;
  const problems: string[] = [];
  await until(() => document.querySelector('.panel.active') !== null);
  for (const step of steps) {
    while (percent() !== step) {
      const [before, width] = [percent(), window.innerWidth];
      document.querySelectorAll<HTMLElement>('.zoom-btn')[1].click();
      // the web view's zoom narrows the page's viewport
      await until(() => percent() !== before && window.innerWidth < width);
    }
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const outside = (r: DOMRect) => r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5;
    for (const el of document.querySelectorAll<HTMLElement>('.topbar .mb, .topbar button, .fnbar .fn')) {
      if (el.checkVisibility() && outside(el.getBoundingClientRect())) problems.push(`${step} ${el.title || el.textContent}: outside the window`);
    }
    for (const fn of document.querySelectorAll<HTMLElement>('.fnbar .fn')) {
      const label = fn.querySelector('span')!;
      const range = document.createRange();
      range.selectNodeContents(label);
      const text = range.getBoundingClientRect();
      const key = fn.getBoundingClientRect();
      if (fn.checkVisibility() && (text.left < key.left || text.right > key.right)) problems.push(`${step} ${fn.textContent}: the label runs past its key`);
    }
    const names = [...document.querySelectorAll<HTMLElement>('.topmenu .mb')];
    for (const own of names) {
      own.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true }));
      await until(() => document.querySelector('.menu-drop .menu-item') !== null);
      const name = document.querySelector('.menu-name.on')!.getBoundingClientRect();
      const under = own.getBoundingClientRect();
      const drop = document.querySelector('.menu-drop')!.getBoundingClientRect();
      if (Math.abs(name.left - under.left) > 1 || Math.abs(name.top - under.top) > 1) problems.push(`${step} ${own.textContent}: the name is not over the top bar's`);
      if (drop.left > name.left + 1 || drop.right < name.right - 1 || drop.top < name.bottom - 1) problems.push(`${step} ${own.textContent}: the drop-down is not under its name`);
      if (outside(drop)) problems.push(`${step} ${own.textContent}: the drop-down leaves the window`);
      document.querySelector('.menu-overlay')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      await until(() => document.querySelector('.menu-overlay') === null);
    }
  }
  await report({ problems });
  await bridge!.closeWindow();
}

describe('the desktop window zoomed', () => {
  it('keeps the top bar, the function keys and the F9 menus inside the window at 150 % and 200 %', async () => {
    const { reports, code } = await runWindow(display, layoutAtZooms, [['150%', '200%']], { HOME: tempHome() }, () => {});
    expect(reports).toEqual([{ problems: [] }]);
    expect(code).toBe(0);
  });
});
