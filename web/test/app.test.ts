// The application over a fake core: start-up, stored panels, the failure text, key dispatch and Esc.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBridge } from '../src/shell/bridge';
import { App } from '../src/app/app';
import { startApp } from '../src/app/start';
import { getSetting, resetSettings, setSetting } from '../src/ui/settings';
import { desktopCore as core } from './support/fake_core';
import { press, resetPage } from './support/keys';
import { coreFailure } from '../src/shell/core_failure';

let root: HTMLElement;

beforeEach(() => {
  resetSettings();
  root = resetPage();
});

afterEach(() => {
  setBridge(undefined);
  vi.useRealTimers();
});

describe('start-up', () => {
  it('opens both panels at the home folder, welcomes a first run only, and stores the panels', async () => {
    setBridge(core());
    const app = new App(root);
    await app.start();
    expect([app.left.loc.path, app.right.loc.path]).toEqual([['home', 'ann'], ['home', 'ann']]);
    expect(root.querySelector('.toast')?.textContent).toMatch(/^Welcome to Quorvastile!/);
    expect(app.left.el.classList.contains('active')).toBe(true);
    await app.left.navigation.goInCurrent(['home', 'ann', 'docs']);
    expect(getSetting('panels', null)).toEqual({ left: { mount: 'drv-C', path: ['home', 'ann', 'docs'], cursor: 'd.txt' }, right: { mount: 'drv-C', path: ['home', 'ann'], cursor: 'docs' } });

    const again = new App(resetPage());
    await again.start();
    expect(again.left.loc.path).toEqual(['home', 'ann', 'docs']);
    expect(document.querySelector('.toast')?.textContent).toBe('');
  });

  it('a stored drive that is gone gives the start folder; a stored folder that is gone gives the drive root', async () => {
    setSetting('panels', { left: { mount: 'drv-Q', path: ['x'] }, right: { mount: 'drv-C', path: ['gone'] } });
    setBridge(core());
    const app = new App(root);
    await app.start();
    expect([app.left.loc.path, app.right.loc.path]).toEqual([['home', 'ann'], []]);
  });

  it('tells the writes a crash cut off, and only once they are shown has the core forget them', async () => {
    const notices = [
      { id: 'n1', path: '/home/ann/a.txt', failure: null },
      { id: 'n2', path: '/home/ann/b.txt', failure: { kind: 'notPutBack', name: '/home/ann/.b.txt.tbrx-old-k1', names: ['b.txt', 'b2.txt'] } },
    ];
    const bridge = core({ fs_restored: () => notices, fs_restored_shown: () => null });
    setBridge(bridge);
    await new App(root).start();
    await vi.waitFor(() => expect(bridge.calls.map((c) => c.command)).toContain('fs_restored_shown'));
    expect(root.querySelector('.toast')?.textContent).toBe(
      'Put back as it was before a crash: /home/ann/a.txt  ·  /home/ann/b.txt: The file could not be written back after a crash cut off its write: ' +
        'it stays as the crash left it, named b.txt, b2.txt; its old content is kept in /home/ann/.b.txt.tbrx-old-k1',
    );
    expect(bridge.calls.find((c) => c.command === 'fs_restored_shown')?.args).toEqual({ ids: ['n1', 'n2'] });

    const quiet = core({ fs_restored: () => [], fs_restored_shown: () => null });
    setBridge(quiet);
    await new App(resetPage()).start();
    await vi.waitFor(() => expect(quiet.calls.map((c) => c.command)).toContain('fs_restored'));
    expect(quiet.calls.map((c) => c.command)).not.toContain('fs_restored_shown');
  });

  it('shows the failure text, as text, when the core cannot list the drives', async () => {
    setBridge(core({ fs_info: () => Promise.reject(coreFailure('cannotReadItem', { name: '<b>', reason: { kind: 'accessDenied' } })) }));
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    await startApp(root);
    expect(root.textContent).toBe('Quorvastile failed to start: Cannot read "<b>": Access denied');
    expect(root.children).toHaveLength(0);
    // a page that did not start has no panels for keys to act on
    const thrown: unknown[] = [];
    const onError = (event: ErrorEvent) => thrown.push(event.error);
    window.addEventListener('error', onError);
    press('s', { ctrlKey: true });
    press('b');
    await new Promise((resolve) => setTimeout(resolve, 10));
    window.removeEventListener('error', onError);
    expect([thrown, root.textContent]).toEqual([[], 'Quorvastile failed to start: Cannot read "<b>": Access denied']);
    error.mockRestore();
  });
});

describe('keys', () => {
  let app: App;

  beforeEach(async () => {
    setBridge(core());
    app = new App(root);
    await app.start();
  });

  it('Tab switches panels, Enter and Backspace navigate, Insert marks and moves down', async () => {
    press('Tab');
    expect(app.active).toBe(app.right);
    press('Insert');
    expect([...app.right.tab.sel]).toEqual(['docs']);
    expect(app.right.tab.cursor).toBe(2);
    press('ArrowUp');
    press('Enter');
    await vi.waitFor(() => expect(app.right.loc.path).toEqual(['home', 'ann', 'docs']));
    press('Backspace');
    await vi.waitFor(() => expect(app.right.loc.path).toEqual(['home', 'ann']));
    expect(app.right.rowAtCursor()?.name).toBe('docs');
  });

  it('Esc ends type-ahead first, then clears the marks', () => {
    press('a', { ctrlKey: true });
    expect(app.left.tab.sel.size).toBe(3);
    press('s', { ctrlKey: true });
    press('b');
    expect([app.typeAhead.quickMode, app.left.tab.quick, app.left.rowAtCursor()?.name]).toEqual([true, 'b', 'b.txt']);
    press('Escape');
    expect([app.typeAhead.quickMode, app.left.tab.quick, app.left.tab.sel.size]).toEqual([false, '', 3]);
    press('Escape');
    expect(app.left.tab.sel.size).toBe(0);
  });

  it('turns a failing command into an error toast, drops unbound function keys and types into the command line', async () => {
    const event = press('F11');
    expect(event.defaultPrevented).toBe(true);
    expect(press('x').defaultPrevented).toBe(true);
    expect([app.cmdline.text, root.querySelector('.cmdline .cmd-text')?.textContent]).toEqual(['x', 'x']);
    await app.exec('sys.terminal');
    expect(root.querySelector('.toast')?.className).toBe('toast show error');
  });
});

describe('the drive picker', () => {
  it('lists every drive and the home folder, and a panel comes back to its folder on a drive', async () => {
    setBridge(core());
    const app = new App(root);
    await app.start();
    const picked = app.exec('drive.right');
    await vi.waitFor(() => expect(document.querySelectorAll('.pick-row')).toHaveLength(3));
    const rows = [...document.querySelectorAll('.pick-row')].map((r) => [r.querySelector('.pick-label')?.textContent, r.querySelector('.pick-hint')?.textContent]);
    expect(rows).toEqual([['C:', 'local disk'], ['D: USB', 'removable drive'], ['Home folder', '/home/ann']]);
    press('ArrowDown');
    press('Enter');
    await picked;
    expect([app.active, app.right.hdrDrive.textContent, app.right.tab.entries.map((e) => e.name)]).toEqual([app.right, 'D:', ['photo.jpg']]);
    const back = app.exec('drive.right');
    await vi.waitFor(() => expect(document.querySelectorAll('.pick-row')).toHaveLength(3));
    press('ArrowUp');
    press('Enter');
    await back;
    expect(app.right.loc.path).toEqual(['home', 'ann']);
  });
});
