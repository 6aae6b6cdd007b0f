// The editor over memory: opening with its questions, the save and close matrix, what is written
// back, the position display, Tab, keys kept from the page, and a close of the window or tab meanwhile.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { guardClosing } from '../src/app/close_guard';
import { handleKey, type KeyTarget } from '../src/app/keyboard';
import type { FileBody } from '../src/fs/file_body';
import { MemoryFs } from '../src/fs/memory_fs';
import { detachedHome, ZipFs } from '../src/fs/zip_fs';
import type { FsPath } from '../src/fs/vfs';
import { modalOpen } from '../src/ui/modal';
import { openEditor } from '../src/viewer/editor';
import { viewLimit } from '../src/viewer/text_bytes';
import { viewerOpen } from '../src/viewer/viewer_flag';
import { editorText, typeInEditor } from './support/editor_text';
import { FakeBridge } from './support/fake_bridge';
import { press, resetPage } from './support/keys';
import { makeZip } from './support/zip_fixtures';

const ORIGINAL = 'one\ntwo\n';

let fs: MemoryFs;

const area = () => document.querySelector<HTMLElement>('.ed-ta');
const field = () => document.querySelector<HTMLTextAreaElement>('.ed-input')!;
const shown = editorText;
const type = typeInEditor;
const text = (selector: string) => document.querySelector(selector)?.textContent ?? null;
const dialog = () => document.querySelector<HTMLElement>('.overlay:not(.viewer) .dialog');
const opened = () => vi.waitFor(() => expect(area()).not.toBeNull());
const asked = () => vi.waitFor(() => expect(dialog()).not.toBeNull());

async function bytesOf(path: FsPath): Promise<string | null> {
  if (!(await fs.stat(path))) return null;
  return Array.from(new Uint8Array(await (await fs.read(path)).arrayBuffer()), (b) => b.toString(16).padStart(2, '0')).join(' ');
}

const hexOf = (text: string) => Array.from(new TextEncoder().encode(text), (b) => b.toString(16).padStart(2, '0')).join(' ');

function pressTimes(times: number, key: string, mods: { shiftKey?: boolean; ctrlKey?: boolean } = {}): void {
  for (let i = 0; i < times; i++) press(key, mods);
}

function choose(label: string): void {
  const button = Array.from(dialog()!.querySelectorAll<HTMLButtonElement>('.btn')).find((b) => b.textContent === label);
  button!.click();
}

// Enter on a focused button presses it in a browser; jsdom has no such default action.
function pressFocusedButton(label: string): void {
  const focused = document.activeElement as HTMLButtonElement;
  expect(focused.textContent).toBe(label);
  focused.click();
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(async () => {
  resetPage();
  fs = new MemoryFs('drv-C', 'C:');
  await fs.write(['docs', 'a.txt'], new Blob([ORIGINAL]));
});

describe('closing and saving', () => {
  it.each([
    { case: 'unchanged, Esc', typed: '', choice: null, result: false, disk: ORIGINAL },
    { case: 'changed, Esc, Save', typed: 'x', choice: 'Save', result: true, disk: 'x' + ORIGINAL },
    { case: "changed, F10, Don't save", typed: 'x', choice: "Don't save", result: false, disk: ORIGINAL },
  ])('$case', async ({ typed, choice, result, disk }) => {
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    if (typed) type(typed);
    press(choice === "Don't save" ? 'F10' : 'Escape');
    if (choice) {
      await asked();
      expect([text('.dlg-title'), text('.dlg-body')]).toEqual(['Unsaved changes', 'Save changes to "a.txt"?']);
      choose(choice);
    }
    expect(await closed).toBe(result);
    expect([await bytesOf(['docs', 'a.txt']), area(), viewerOpen(), modalOpen(), document.activeElement?.id]).toEqual([hexOf(disk), null, false, false, 'app']);
  });

  it('Back to editing keeps the editor with its text and gives the text area the focus; the next Esc asks again', async () => {
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    type('x');
    press('Escape');
    await asked();
    choose('Back to editing');
    expect([dialog(), document.activeElement, shown(), text('.v-title')]).toEqual([null, field(), 'x' + ORIGINAL, '* a.txt']);
    press('F4');
    await asked();
    press('d');
    expect(await closed).toBe(false);
  });

  it('Ctrl+S saves, marks the window saved and unchanged; Esc then closes at once with true', async () => {
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    type('x');
    expect(text('.v-title')).toBe('* a.txt');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('saved'));
    expect([text('.v-title'), await bytesOf(['docs', 'a.txt'])]).toEqual(['a.txt', hexOf('x' + ORIGINAL)]);
    press('Escape');
    expect(await closed).toBe(true);
  });

  it('undo stops at a save: the first Ctrl+Z after it takes back only what was typed since', async () => {
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    type('a');
    type('b');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('saved'));
    type('c');
    type('d');
    press('z', { ctrlKey: true });
    expect([shown(), text('.v-title')]).toEqual(['ab' + ORIGINAL, 'a.txt']);
    press('z', { ctrlKey: true });
    expect([shown(), text('.v-title')]).toEqual([ORIGINAL, '* a.txt']);
    press('Escape');
    await asked();
    choose("Don't save");
    expect(await closed).toBe(true);
  });

  it('typing a character and deleting it again leaves the window unchanged', async () => {
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    type('x');
    press('Backspace');
    expect(text('.v-title')).toBe('a.txt');
    press('Escape');
    expect(await closed).toBe(false);
  });

  it('a failed save says why and keeps the changes; closing asks again', async () => {
    const failing = Object.assign(Object.create(fs) as MemoryFs, { write: () => Promise.reject(new Error('The disk is full')) });
    const closed = openEditor(failing, ['docs'], 'a.txt');
    await opened();
    type('x');
    press('S', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('save failed: The disk is full'));
    press('Escape');
    await asked();
    choose('Save');
    await vi.waitFor(() => expect(dialog()).toBeNull());
    expect([shown(), text('.v-title')]).toEqual(['x' + ORIGINAL, '* a.txt']);
    press('Escape');
    await asked();
    choose("Don't save");
    expect(await closed).toBe(false);
  });

  it('keeps CR LF line breaks, a new line too, and a byte-order mark; a file that only had the caret moved stays unchanged', async () => {
    await fs.write(['docs', 'w.txt'], new Blob(['\ufeffa\r\nb\r\n']));
    const unchanged = openEditor(fs, ['docs'], 'w.txt');
    await opened();
    pressTimes(3, 'ArrowRight');
    press('End', { ctrlKey: true });
    press('Escape');
    expect(await unchanged).toBe(false);
    const edited = openEditor(fs, ['docs'], 'w.txt');
    await opened();
    type('!\n');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('saved'));
    press('Escape');
    expect(await edited).toBe(true);
    expect(await bytesOf(['docs', 'w.txt'])).toBe(hexOf('\ufeff!\r\na\r\nb\r\n'));
  });

  it('says a character Latin-1 has no byte for, and saves nothing', async () => {
    await fs.write(['docs', 'l.txt'], new Blob([Uint8Array.of(0x63, 0x61, 0x66, 0xe9)]));
    const closed = openEditor(fs, ['docs'], 'l.txt');
    await asked();
    choose('Edit anyway');
    await opened();
    type('→');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('save failed: Latin-1 has no "→"'));
    expect(await bytesOf(['docs', 'l.txt'])).toBe('63 61 66 e9');
    press('Escape');
    await asked();
    choose("Don't save");
    expect(await closed).toBe(false);
  });

  it('flushes a file system that has pending changes to write back, after the write', async () => {
    const order: string[] = [];
    const zipLike = Object.assign(Object.create(fs) as MemoryFs, {
      write: async (path: FsPath, data: FileBody) => {
        await fs.write(path, data);
        order.push('write');
      },
      flush: async () => {
        order.push('flush');
      },
    });
    const closed = openEditor(zipLike, ['docs'], 'a.txt');
    await opened();
    type('x');
    press('Escape');
    await asked();
    press('s');
    expect([await closed, order]).toEqual([true, ['write', 'flush']]);
  });
});

describe('a file changed by another program meanwhile', () => {
  const changedMeanwhile = () => vi.waitFor(() => expect(text('.dlg-title')).toBe('Changed on disk'));

  it.each([
    ['written over', async () => void (await fs.write(['docs', 'a.txt'], new Blob(['theirs\n'])))],
    ['removed', () => fs.remove(['docs', 'a.txt'])],
  ])('%s: the save asks; Back to editing writes nothing, Overwrite writes the text', async (_, change) => {
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    type('x');
    await change();
    const before = await bytesOf(['docs', 'a.txt']);
    press('s', { ctrlKey: true });
    await changedMeanwhile();
    choose('Back to editing');
    await vi.waitFor(() => expect(dialog()).toBeNull());
    expect([await bytesOf(['docs', 'a.txt']), text('.v-title'), document.activeElement]).toEqual([before, '* a.txt', field()]);
    press('s', { ctrlKey: true });
    await changedMeanwhile();
    choose('Overwrite');
    await vi.waitFor(() => expect(text('.v-info')).toBe('saved'));
    press('Escape');
    expect([await closed, await bytesOf(['docs', 'a.txt'])]).toEqual([true, hexOf('x' + ORIGINAL)]);
  });

  it('a new file that another program made meanwhile is asked about too', async () => {
    const closed = openEditor(fs, ['docs'], 'new.txt', true);
    await opened();
    type('mine');
    await fs.write(['docs', 'new.txt'], new Blob(['theirs']));
    press('s', { ctrlKey: true });
    await changedMeanwhile();
    choose('Back to editing');
    press('Escape');
    await asked();
    choose("Don't save");
    expect([await closed, await bytesOf(['docs', 'new.txt'])]).toEqual([false, hexOf('theirs')]);
  });

  it('inside a zip, saved twice: the second save finds the entry as the first left it and asks nothing', async () => {
    const written: Uint8Array[] = [];
    const zip = await ZipFs.open('drv-C:/t.zip', 't.zip', detachedHome(new Blob([makeZip({ 'a.txt': 'one\n' }) as BlobPart]), async (bytes) => void written.push(bytes)));
    const closed = openEditor(zip, [], 'a.txt');
    await opened();
    type('x');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('saved'));
    type('y');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(written).toHaveLength(2));
    await vi.waitFor(() => expect(text('.v-title')).toBe('a.txt'));
    expect(dialog()).toBeNull();
    press('Escape');
    expect([await closed, await (await zip.read(['a.txt'])).text()]).toEqual([true, 'xyone\n']);
  });
});

describe('a new file', () => {
  it('closed without text closes at once and creates nothing', async () => {
    const closed = openEditor(fs, ['docs'], 'new.txt', true);
    await opened();
    expect([text('.v-title'), text('.v-info'), shown()]).toEqual(['new.txt', 'new file', '']);
    press('Escape');
    expect(await closed).toBe(false);
    expect(await fs.stat(['docs', 'new.txt'])).toBeNull();
  });

  it("with text asks on Esc, and Don't save creates nothing; Save creates it", async () => {
    for (const [choice, created] of [["Don't save", null], ['Save', hexOf('hi')]] as const) {
      const closed = openEditor(fs, ['docs'], 'new.txt', true);
      await opened();
      type('hi');
      press('Escape');
      await asked();
      choose(choice);
      expect(await closed).toBe(created !== null);
      expect(await bytesOf(['docs', 'new.txt'])).toBe(created);
    }
  });
});

describe('opening', () => {
  it('asks before a file larger than 4 MiB, and only then; Cancel opens nothing', async () => {
    await fs.write(['docs', 'exact.txt'], new Blob(['a'.repeat(viewLimit)]));
    await fs.write(['docs', 'big.txt'], new Blob(['a'.repeat(viewLimit + 1)]));
    const exact = openEditor(fs, ['docs'], 'exact.txt');
    await opened();
    press('Escape');
    expect(await exact).toBe(false);
    const big = openEditor(fs, ['docs'], 'big.txt');
    await asked();
    expect([text('.dlg-title'), text('.dlg-body'), text('.dlg-btns .primary')]).toEqual([
      'Large file', '"big.txt" is 4\u00a0194\u00a0305 bytes. Editing big files can be slow.', 'Edit anyway',
    ]);
    choose('Cancel');
    expect([await big, area(), viewerOpen()]).toEqual([false, null, false]);
  });

  it('asks before a binary file with Cancel as the focused default; Edit anyway opens it', async () => {
    await fs.write(['docs', 'b.bin'], new Blob([Uint8Array.of(0x41, 0, 0x42)]));
    const declined = openEditor(fs, ['docs'], 'b.bin');
    await asked();
    expect([text('.dlg-title'), text('.dlg-body'), text('.dlg-btns .primary')]).toEqual([
      'Binary file', '"b.bin" looks like a binary file. Editing it as text can corrupt it.', 'Cancel',
    ]);
    pressFocusedButton('Cancel');
    expect(await declined).toBe(false);
    const accepted = openEditor(fs, ['docs'], 'b.bin');
    await asked();
    choose('Edit anyway');
    await opened();
    expect(shown()).toBe('A\0B');
    press('Escape');
    expect(await accepted).toBe(false);
  });

  it('asks before a file that is not UTF-8, says it opens as Latin-1, and keeps its bytes', async () => {
    const latin1 = Uint8Array.of(0x63, 0x61, 0x66, 0xe9, 0x0a);
    await fs.write(['docs', 'l.txt'], new Blob([latin1]));
    const declined = openEditor(fs, ['docs'], 'l.txt');
    await asked();
    expect([text('.dlg-title'), text('.dlg-body'), text('.dlg-btns .primary')]).toEqual([
      'Not UTF-8 text', '"l.txt" is not UTF-8 text. It opens as Latin-1, and the bytes you do not change are saved as they were.', 'Edit anyway',
    ]);
    choose('Cancel');
    expect(await declined).toBe(false);
    const accepted = openEditor(fs, ['docs'], 'l.txt');
    await asked();
    pressFocusedButton('Edit anyway');
    await opened();
    expect([shown(), text('.v-info')]).toEqual(['café\n', 'Latin-1']);
    press('End', { ctrlKey: true });
    type('crème\n');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('saved'));
    press('Escape');
    expect(await accepted).toBe(true);
    expect(await bytesOf(['docs', 'l.txt'])).toBe('63 61 66 e9 0a 63 72 e8 6d 65 0a');
  });

  it('asks once about a binary file that is not UTF-8 either, and gives its bytes back unchanged', async () => {
    const binary = Uint8Array.of(0x00, 0xff, 0x0d, 0x0a, 0x80, 0x0d);
    await fs.write(['docs', 'b.bin'], new Blob([binary]));
    const closed = openEditor(fs, ['docs'], 'b.bin');
    await asked();
    expect(text('.dlg-title')).toBe('Binary file');
    choose('Edit anyway');
    await opened();
    type('x');
    press('Backspace');
    press('s', { ctrlKey: true });
    await vi.waitFor(() => expect(text('.v-info')).toBe('saved'));
    press('Escape');
    expect(await closed).toBe(true);
    expect(await bytesOf(['docs', 'b.bin'])).toBe('00 ff 0d 0a 80 0d');
  });

  it('says why a file cannot be read, and opens nothing', async () => {
    const closed = openEditor(fs, ['docs'], 'gone.txt');
    await asked();
    expect([text('.dlg-title'), text('.dlg-body'), text('.dlg-btns')]).toEqual(['Cannot open', 'File not found', 'OK']);
    pressFocusedButton('OK');
    expect([await closed, area(), viewerOpen()]).toEqual([false, null, false]);
  });
});

describe('editing', () => {
  it('counts the column in characters: an emoji is one, and one arrow key steps over it', async () => {
    const closed = openEditor(fs, ['docs'], 'new.txt', true);
    await opened();
    type('😀');
    type('x');
    const place = () => text('.v-bar .v-info:last-child');
    const after: (string | null)[] = [place()];
    press('ArrowLeft');
    press('ArrowLeft');
    after.push(place());
    press('Escape');
    await asked();
    choose("Don't save");
    await closed;
    expect(after).toEqual(['Ln 1, Col 3', 'Ln 1, Col 1']);
  });

  it('shows the position, inserts a tab for Tab, and keeps every key from the page', async () => {
    const reached: string[] = [];
    const onPage = (event: KeyboardEvent) => reached.push(event.key);
    document.addEventListener('keydown', onPage);
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    expect(text('.v-bar .v-info:last-child')).toBe('Ln 1, Col 1');
    press('ArrowDown');
    press('End', { shiftKey: true });
    const tab = press('Tab');
    const other = press('F7');
    expect([tab.defaultPrevented, other.defaultPrevented, shown(), text('.v-bar .v-info:last-child')]).toEqual([true, true, 'one\n\t\n', 'Ln 2, Col 2']);
    press('Escape');
    await asked();
    choose("Don't save");
    await closed;
    await settle();
    document.removeEventListener('keydown', onPage);
    expect(reached).toEqual([]);
  });
});

describe('the caret', () => {
  afterEach(() => vi.useRealTimers());

  it('blinks by a timer while keys come, stays shown once they stop, and leaves no timer behind when the editor closes', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'Date'] });
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    const hidden = () => document.querySelector('.editor')!.classList.contains('caret-off');
    const blinks = () =>
      [1, 2, 3].map(() => {
        vi.advanceTimersByTime(550);
        return hidden();
      });
    expect(blinks()).toEqual([true, false, true]);
    vi.advanceTimersByTime(10_000);
    expect([hidden(), vi.getTimerCount()]).toEqual([false, 0]);
    press('ArrowRight');
    expect(blinks()).toEqual([true, false, true]);
    press('Escape');
    expect(await closed).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('in another language', () => {
  it('says new file, saved and save failed in it', async () => {
    localStorage.setItem('tolbrenix.lang', JSON.stringify('fr'));
    vi.resetModules();
    try {
      const { openEditor: openInFrench } = await import('../src/viewer/editor');
      const closed = openInFrench(fs, ['docs'], 'new.txt', true);
      await opened();
      expect(text('.v-info')).toBe('nouveau fichier');
      type('x');
      press('s', { ctrlKey: true });
      await vi.waitFor(() => expect(text('.v-info')).toBe('enregistré'));
      press('Escape');
      expect(await closed).toBe(true);
      const failing = Object.assign(Object.create(fs) as MemoryFs, { write: () => Promise.reject(new Error('The disk is full')) });
      const failed = openInFrench(failing, ['docs'], 'new.txt');
      await opened();
      press('s', { ctrlKey: true });
      await vi.waitFor(() => expect(text('.v-info')).toBe('échec de l’enregistrement\u00a0: Le disque est plein'));
      press('Escape');
      expect(await failed).toBe(false);
    } finally {
      localStorage.clear();
      vi.resetModules();
    }
  });
});

describe('closing the window or leaving the page with unsaved text', () => {
  const windowShell = new FakeBridge({}, 'window');
  beforeAll(() => {
    guardClosing(windowShell);
    guardClosing(new FakeBridge({}, 'http'));
  });

  it('a close request of the window asks the editor first: Back to editing keeps both, Save writes, then the window closes', async () => {
    windowShell.closed = false;
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    expect(windowShell.requestClose()).toBe(false);
    expect(windowShell.closed).toBe(true);
    windowShell.closed = false;
    type('x');
    await vi.waitFor(() => expect(windowShell.listensForClose()).toBe(true));
    windowShell.requestClose();
    await asked();
    expect(text('.dlg-title')).toBe('Unsaved changes');
    choose('Back to editing');
    await settle();
    expect([windowShell.closed, shown(), document.activeElement]).toEqual([false, 'x' + ORIGINAL, field()]);
    windowShell.requestClose();
    await asked();
    choose('Save');
    await vi.waitFor(() => expect(windowShell.closed).toBe(true));
    expect(await closed).toBe(true);
    expect(await bytesOf(['docs', 'a.txt'])).toBe(hexOf('x' + ORIGINAL));
    await vi.waitFor(() => expect(windowShell.listensForClose()).toBe(false));
  });

  it('the quit key reaches the page from the editor, with a Latin and a Cyrillic layout, but not from its question', async () => {
    const executed: string[] = [];
    const target: KeyTarget = {
      commandFor: (combo) => (combo === 'Alt+X' ? 'app.quit' : undefined),
      exec: async (id) => void executed.push(id),
      typeChar: () => false,
      lineHoldsText: () => false,
      busy: () => false,
      busyKey: () => {},
      pressedBeforeMove: () => false,
    };
    const dispatch = (event: KeyboardEvent) => handleKey(target, event);
    document.addEventListener('keydown', dispatch, true);
    try {
      const closed = openEditor(fs, ['docs'], 'a.txt');
      await opened();
      type('x');
      press('x', { altKey: true, code: 'KeyX' });
      press('ч', { altKey: true, code: 'KeyX' });
      expect([executed, shown()]).toEqual([['app.quit', 'app.quit'], 'x' + ORIGINAL]);
      press('Escape');
      await asked();
      press('ч', { altKey: true, code: 'KeyX' }, dialog());
      expect(executed).toHaveLength(2);
      choose("Don't save");
      await closed;
    } finally {
      document.removeEventListener('keydown', dispatch, true);
    }
  });

  it('leaving the page in a browser asks only while the editor holds unsaved text', async () => {
    const leave = () => {
      const event = new Event('beforeunload', { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(leave()).toBe(false);
    const closed = openEditor(fs, ['docs'], 'a.txt');
    await opened();
    expect(leave()).toBe(false);
    type('x');
    expect(leave()).toBe(true);
    press('Escape');
    await asked();
    choose("Don't save");
    await closed;
    expect(leave()).toBe(false);
  });
});
