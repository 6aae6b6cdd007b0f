// Bodies of the command rows that are not a single call of a panel or the application.

import { shellBridge } from './bridge';
import { isDesktop } from '../fs/core_calls';
import { confirmBox } from '../ui/boxes';
import { languageFlags } from '../ui/flags';
import { currentLanguage, languageList, switchLanguage } from '../ui/languages';
import { pickList } from '../ui/picker';
import { resetSettings, setSetting } from '../ui/settings';
import { translateText } from '../ui/translate';
import type { App } from './app';

export async function refreshBoth(app: App): Promise<void> {
  await Promise.all([app.left.reload().catch(() => {}), app.right.reload().catch(() => {})]);
}

// Flips the mark of the entry under the cursor and moves one row.
export function markAndMove(app: App, delta: number): void {
  const panel = app.active;
  const row = panel.current();
  if (row) panel.toggleMark(row.name);
  panel.moveCursor(delta);
  panel.renderRows();
  panel.renderStatus();
}

export async function openDefault(app: App): Promise<void> {
  const panel = app.active;
  const row = panel.current();
  if (!row) return;
  const vfs = panel.loc.vfs;
  if (!vfs.open || panel.tab.frames.length > 1) throw new Error(translateText('Only files on a real drive can be opened with a program.'));
  await vfs.open([...panel.loc.path, row.name]);
}

export async function copyPaths(app: App): Promise<void> {
  const panel = app.active;
  const names = panel.targets();
  if (names.length === 0) return;
  const vfs = panel.loc.vfs;
  const single = panel.tab.frames.length === 1;
  const texts = await Promise.all(
    names.map((name) => (vfs.absPath && single ? vfs.absPath([...panel.loc.path, name]) : panel.pathOf(name))),
  );
  await navigator.clipboard.writeText(texts.join('\n'));
  app.toast(texts.length > 1 ? translateText('{n} paths copied.', { n: texts.length }) : translateText('Copied: {path}', { path: texts[0] }));
}

export async function navUp(app: App): Promise<void> {
  if (app.quickMode) app.active.quickBack();
  else await app.active.up();
}

export async function navOpen(app: App): Promise<void> {
  endQuick(app);
  const row = app.active.rowAtCursor();
  if (row) await app.active.enter(row);
}

export function endQuick(app: App): void {
  app.quickMode = false;
  app.active.quickClear();
}

// Type-ahead first, then the marks.
export function escape(app: App): void {
  if (app.quickMode || app.active.tab.quick) endQuick(app);
  else app.active.selectNone();
}

export function toggleQuick(app: App): void {
  app.quickMode = !app.quickMode;
  if (!app.quickMode) app.active.quickClear();
}

export async function swapPanels(app: App): Promise<void> {
  const { left, right } = app;
  [left.tabs, right.tabs] = [right.tabs, left.tabs];
  [left.ti, right.ti] = [right.ti, left.ti];
  await refreshBoth(app);
  app.changed();
}

export async function mirror(app: App): Promise<void> {
  const frames = app.active.tab.frames.map((f) => ({ ...f, path: [...f.path] }));
  const row = app.active.current();
  if (row?.isDir) frames[frames.length - 1].path.push(row.name);
  await app.other().goFrames(frames);
}

export async function openTerminal(app: App): Promise<void> {
  const first = app.active.tab.frames[0];
  if (!first.vfs.terminal) throw new Error(translateText('A terminal can only be opened by the desktop app.'));
  await first.vfs.terminal(first.path);
}

export async function toggleHidden(app: App): Promise<void> {
  app.hidden = !app.hidden;
  setSetting('showHidden', app.hidden);
  await refreshBoth(app);
  app.toast(translateText(app.hidden ? 'Hidden files shown.' : 'Hidden files hidden.'));
}

interface KeyboardLock {
  lock?(): Promise<void>;
  unlock?(): void;
}

// Full screen with the keyboard locked, so that combos the browser keeps for itself reach the page.
export async function toggleFullscreen(): Promise<void> {
  const keyboard = (navigator as Navigator & { keyboard?: KeyboardLock }).keyboard;
  if (document.fullscreenElement) {
    keyboard?.unlock?.();
    await document.exitFullscreen();
    return;
  }
  await document.documentElement.requestFullscreen();
  await keyboard?.lock?.().catch(() => {});
}

export async function languagePicker(app: App): Promise<void> {
  const current = currentLanguage();
  const items = languageList.map((l) => ({ label: l.native, hint: l.code === 'en' ? '' : l.name, value: l.code, icon: languageFlags[l.code] }));
  const chosen = await pickList(translateText('Language'), items, {
    noFilter: true,
    start: Math.max(0, languageList.findIndex((l) => l.code === current)),
    help: translateText('Enter selects; Quorvastile restarts in that language.'),
  });
  if (chosen === null || chosen === current) return;
  app.persistPanels();
  switchLanguage(chosen);
}

export async function resetAll(app: App): Promise<void> {
  const text = translateText('Reset skin, shortcuts, hotlist and remembered folders? Your files are not touched.');
  if (!(await confirmBox(translateText('Reset settings'), text, translateText('Reset'), true))) return;
  app.keepPanelsOnUnload = false;
  resetSettings();
  location.reload();
}

export async function quit(app: App): Promise<void> {
  app.persistPanels();
  if (isDesktop()) await shellBridge()!.closeWindow();
  else app.toast(translateText('Close this browser tab or window to exit.'));
}
