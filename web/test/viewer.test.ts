// The viewer over a desktop drive (NativeFs on a fake core) and over memory: head reads, media by
// address or by typed object address, the text and hex views, stepping, failures and keys.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MemoryFs } from '../src/fs/memory_fs';
import { NativeFs } from '../src/fs/native_fs';
import type { FsPath, Vfs } from '../src/fs/vfs';
import { setBridge } from '../src/shell/bridge';
import { viewLimit } from '../src/viewer/text_bytes';
import { openViewer } from '../src/viewer/viewer';
import { viewerOpen } from '../src/viewer/viewer_flag';
import { FakeBridge } from './support/fake_bridge';
import { press, resetPage } from './support/keys';
import { coreFailure } from '../src/shell/core_failure';

// jsdom takes its time over 4 MiB of text on a busy machine
const FOUR_MIB_TIMEOUT = 20_000;
// 1 KiB with its line feed, so that 4 MiB of text are 4096 lines
const KIB_LINE = 'a'.repeat(1023) + '\n';
const MARKER = '\n\n... file truncated for viewing ...';

const el = (selector: string) => document.querySelector<HTMLElement>(selector);
// The text view holds its rows in blocks; the text is their rows joined by line breaks.
const chunks = () => Array.from(document.querySelectorAll<HTMLElement>('.v-content .v-chunk'));
const shownText = () => chunks().map((c) => c.textContent).join('\n');
const text = (selector: string) => el(selector)?.textContent ?? null;

// A desktop drive whose files are these bytes under /home/ann.
function desktopDrive(files: Record<string, Uint8Array>): { fs: NativeFs; core: FakeBridge } {
  const at = (args: unknown) => (args as { path: string[] }).path.join('/');
  const core = new FakeBridge({
    fs_stat: (args) => {
      const bytes = files[at(args)];
      return bytes ? { name: at(args), isDir: false, size: bytes.length, mtime: 0 } : null;
    },
    fs_read: (args) => {
      const bytes = files[at(args)];
      if (!bytes) return Promise.reject(coreFailure('notFound'));
      const limit = (args as { limit: number | null }).limit;
      return limit === null ? bytes : bytes.slice(0, limit);
    },
    fs_abs: (args) => '/home/ann/' + at(args),
  });
  setBridge(core);
  return { fs: new NativeFs('drv-C', 'C:', 'C'), core };
}

async function memoryDrive(files: Record<string, BlobPart>): Promise<MemoryFs> {
  const fs = new MemoryFs('drv-C', 'C:');
  for (const [name, data] of Object.entries(files)) await fs.write(['docs', name], new Blob([data]));
  return fs;
}

interface Opened {
  closed: Promise<void>;
  edits: string[];
}

function view(vfs: Vfs, names: string[], index = 0, dir: FsPath = ['docs']): Opened {
  const edits: string[] = [];
  const closed = openViewer({ vfs, dir, names, index }, (name) => edits.push(name));
  return { closed, edits };
}

// jsdom has no object addresses; each test that needs them gives its own, and they go afterwards.
function stubObjectUrls(create: (blob: Blob) => string, revoke: (url: string) => void = () => {}): void {
  Object.assign(URL, { createObjectURL: create, revokeObjectURL: revoke });
}

// Looks at the first node only: the text of a 4 MiB view is costly to gather on every poll.
const loaded = () => vi.waitFor(() => expect(el('.v-content')?.firstChild?.textContent).not.toBe('Loading...'));

async function step(key: string): Promise<void> {
  press(key);
  await loaded();
}

beforeEach(() => {
  resetPage();
});

afterEach(() => {
  press('Escape');
  setBridge(undefined);
  Reflect.deleteProperty(URL, 'createObjectURL');
  Reflect.deleteProperty(URL, 'revokeObjectURL');
});

describe('text', () => {
  it('shows a file with its place in the folder and its size, and steps with n and p up to either end', async () => {
    const fs = await memoryDrive({ 'a.txt': 'alpha', 'b.txt': '\ufeffbravo\n', 'c.txt': 'charlie' });
    view(fs, ['a.txt', 'b.txt', 'c.txt'], 1);
    await loaded();
    expect([text('.v-title'), text('.v-content'), text('.v-info')]).toEqual(['b.txt   (2/3)', 'bravo\n', '9 bytes']);
    expect(document.activeElement?.className).toBe('v-content');
    await step('n');
    await step('N');
    expect([text('.v-title'), text('.v-content')]).toEqual(['c.txt   (3/3)', 'charlie']);
    await step('ArrowLeft');
    await step('p');
    await step('P');
    expect([text('.v-title'), text('.v-content')]).toEqual(['a.txt   (1/3)', 'alpha']);
  });

  it('reads 4 MiB + 1 bytes of a larger file on a desktop drive, cuts the text with the marker and shows the full size', async () => {
    const big = new TextEncoder().encode(KIB_LINE.repeat(viewLimit / 1024) + 'more');
    const exact = new TextEncoder().encode(KIB_LINE.toUpperCase().repeat(viewLimit / 1024));
    const { fs, core } = desktopDrive({ 'docs/big.log': big, 'docs/exact.log': exact });
    view(fs, ['big.log', 'exact.log']);
    await loaded();
    expect(text('.v-info')).toBe('4\u00a0194\u00a0308 bytes');
    expect(shownText()).toBe(KIB_LINE.repeat(viewLimit / 1024) + MARKER);
    await step('n');
    expect(shownText()).toBe(KIB_LINE.toUpperCase().repeat(viewLimit / 1024));
    const reads = core.calls.filter((c) => c.command === 'fs_read').map((c) => (c.args as { limit: number | null }).limit);
    expect(reads).toEqual([viewLimit + 1, viewLimit]);
  }, FOUR_MIB_TIMEOUT);

  it('cuts a large text read whole from a file system without head reads', async () => {
    const fs = await memoryDrive({ 'big.log': KIB_LINE.repeat(viewLimit / 1024) + 'z' });
    view(fs, ['big.log']);
    await loaded();
    expect(shownText()).toBe(KIB_LINE.repeat(viewLimit / 1024) + MARKER);
    expect(text('.v-info')).toBe('4\u00a0194\u00a0305 bytes');
  }, FOUR_MIB_TIMEOUT);

  it('lays the text out in blocks of at most 512 rows and 64 Ki characters; a line over 16 Ki characters goes on over several rows', async () => {
    const long = 'a'.repeat(16_383) + '😀' + 'b'.repeat(60_000);
    const fs = await memoryDrive({ 'rows.txt': 'r\n'.repeat(600) + long + '\nend' });
    view(fs, ['rows.txt']);
    await loaded();
    const rows = chunks().map((c) => c.textContent!.split('\n'));
    expect(rows.map((r) => r.length)).toEqual([512, 91, 3]);
    expect(chunks().map((c) => c.style.getPropertyValue('--rows'))).toEqual(['512', '91', '3']);
    expect(rows.flat().slice(600).map((r) => r.length)).toEqual([16_383, 16_384, 16_384, 16_384, 10_850, 3]);
    expect(rows.flat().slice(600, 605).join('')).toBe(long);
  });

  it('shows binary bytes in hex; h and w switch hex and wrapping, and both hold for the next file', async () => {
    const fs = await memoryDrive({ 'a.txt': 'one\ttwo', 'b.bin': Uint8Array.of(0x41, 0, 0x42), 'c.txt': 'three' });
    view(fs, ['a.txt', 'b.bin', 'c.txt']);
    await loaded();
    const block = () => [el('.v-content pre')?.className, shownText()];
    expect(block()).toEqual(['v-text', 'one\ttwo']);
    press('w');
    expect(block()).toEqual(['v-text wrap', 'one\ttwo']);
    await step('n');
    expect(block()).toEqual(['v-text', '00000000  41 00 42' + ' '.repeat(39) + '  A.B']);
    await step('n');
    expect(block()).toEqual(['v-text wrap', 'three']);
    press('H');
    expect(block()).toEqual(['v-text', '00000000  74 68 72 65 65' + ' '.repeat(33) + '  three']);
    await step('p');
    await step('p');
    expect(block()[1]).toMatch(/^00000000 {2}6f 6e 65 09/);
    expect(chunks()).toHaveLength(1);
  });
});

describe('media', () => {
  it('on a desktop drive are shown at their local-file address (sound and video at the one for players), which the page never reads', async () => {
    const createObjectURL = vi.fn(() => 'blob:test/1');
    stubObjectUrls(createObjectURL);
    const files = { 'pics/a.PNG': new Uint8Array(1234), 'pics/b.wav': new Uint8Array(44), 'pics/c.pdf': new Uint8Array(9), 'pics/d.webm': new Uint8Array(5) };
    const { fs, core } = desktopDrive(files);
    view(fs, ['a.PNG', 'b.wav', 'c.pdf', 'd.webm'], 0, ['pics']);
    const shown = () => {
      const media = el('.v-content')!.firstElementChild as HTMLElement;
      return [media.tagName, media.className, media.getAttribute('src'), media.hasAttribute('controls'), text('.v-info')];
    };
    const address = (name: string, scheme = 'fake-file') => `${scheme}://` + encodeURIComponent('/home/ann/pics/' + name);
    await loaded();
    expect(shown()).toEqual(['IMG', 'v-img', address('a.PNG'), false, '1\u00a0234 bytes']);
    expect(el('.v-content img')?.getAttribute('alt')).toBe('a.PNG');
    expect(el('.v-content')?.classList.contains('v-media')).toBe(true);
    await step('n');
    expect(shown()).toEqual(['AUDIO', 'v-img', address('b.wav', 'fake-player'), true, '44 bytes']);
    await step('n');
    expect(shown()).toEqual(['IFRAME', 'v-pdf', address('c.pdf'), false, '9 bytes']);
    await step('n');
    expect(shown()).toEqual(['VIDEO', 'v-img', address('d.webm', 'fake-player'), true, '5 bytes']);
    expect(core.calls.filter((c) => c.command === 'fs_read')).toEqual([]);
    expect(createObjectURL).not.toHaveBeenCalled();
  });

  it('read into the page get object addresses from a Blob of their own type, released on every step and on close', async () => {
    let made = 0;
    const blobs: Blob[] = [];
    const createObjectURL = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return `blob:test/${++made}`;
    });
    const revokeObjectURL = vi.fn();
    stubObjectUrls(createObjectURL, revokeObjectURL);
    const fs = await memoryDrive({ 'a.svg': '<svg xmlns="http://www.w3.org/2000/svg"/>', 'b.pdf': '%PDF-1.4', 'c.mp3': 'ID3' });
    const { closed } = view(fs, ['a.svg', 'b.pdf', 'c.mp3']);
    await loaded();
    expect(el('.v-content img')?.getAttribute('src')).toBe('blob:test/1');
    await step('n');
    expect(el('.v-content iframe')?.getAttribute('src')).toBe('blob:test/2');
    await step('n');
    expect(el('.v-content audio')?.getAttribute('src')).toBe('blob:test/3');
    press('q');
    await closed;
    expect(blobs.map((b) => b.type)).toEqual(['image/svg+xml', 'application/pdf', 'audio/mpeg']);
    expect(revokeObjectURL.mock.calls.map((c) => c[0])).toEqual(['blob:test/1', 'blob:test/2', 'blob:test/3']);
  });
});

describe('failures', () => {
  it('a file that cannot be read or shown says why; the viewer stays and steps on', async () => {
    stubObjectUrls(() => 'blob:test/x');
    const fs = await memoryDrive({ 'broken.png': 'not a picture', 'song.opus': 'OggS', 'fine.txt': 'fine' });
    view(fs, ['gone.txt', 'broken.png', 'song.opus', 'fine.txt']);
    await loaded();
    expect(text('.v-content')).toBe('Cannot open: File not found');
    await step('n');
    el('.v-content img')!.dispatchEvent(new Event('error'));
    expect(text('.v-content')).toBe('Cannot open: The file is damaged or its format is not supported.');
    expect(el('.v-content')?.classList.contains('v-media')).toBe(false);
    // which formats play depends on the browser and the system: the player does not blame the file
    await step('n');
    el('.v-content audio')!.dispatchEvent(new Event('error'));
    expect(text('.v-content')).toBe('Cannot open: The built-in player cannot play this file.');
    await step('n');
    expect(text('.v-content')).toBe('fine');
  });

  it('drops a file that finishes loading after the user has stepped on', async () => {
    const fs = await memoryDrive({ 'slow.txt': 'slow', 'quick.txt': 'quick' });
    let finish!: () => void;
    const slowFs: Vfs = Object.assign(Object.create(fs) as MemoryFs, {
      read: async (path: FsPath) => {
        if (path[path.length - 1] === 'slow.txt') await new Promise<void>((resolve) => (finish = resolve));
        return fs.read(path);
      },
    });
    view(slowFs, ['slow.txt', 'quick.txt']);
    await step('n');
    finish();
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect([text('.v-title'), text('.v-content')]).toEqual(['quick.txt   (2/2)', 'quick']);
  });
});

describe('keys', () => {
  it.each(['Escape', 'F3', 'q', 'Q'])('%s closes: the overlay goes, the flag drops and the page takes the focus', async (key) => {
    const fs = await memoryDrive({ 'a.txt': 'a' });
    const { closed, edits } = view(fs, ['a.txt']);
    expect(viewerOpen()).toBe(true);
    await loaded();
    press(key);
    await closed;
    expect([el('.overlay'), viewerOpen(), document.activeElement?.id, edits]).toEqual([null, false, 'app', []]);
  });

  it('closes from a key wherever the focus is, from its close button, and from a press beside its box', async () => {
    const fs = await memoryDrive({ 'a.txt': 'a' });
    const ways: Record<string, () => void> = {
      'Esc with the focus on the body': () => {
        (document.activeElement as HTMLElement).blur();
        press('Escape', {}, document.body);
      },
      'the close button': () => el('.v-x')!.click(),
      'a press beside the box': () => el('.overlay')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true })),
    };
    const closedBy: string[] = [];
    for (const [way, close] of Object.entries(ways)) {
      const { closed } = view(fs, ['a.txt']);
      await loaded();
      close();
      await closed;
      if (!el('.overlay') && !viewerOpen()) closedBy.push(way);
    }
    expect(closedBy).toEqual(Object.keys(ways));
  });

  it('takes the focus back from a frame that took it, so that its keys keep working', async () => {
    const fs = await memoryDrive({ 'a.txt': 'a' });
    const { closed } = view(fs, ['a.txt']);
    await loaded();
    const frame = document.createElement('iframe');
    el('.v-content')!.replaceChildren(frame);
    frame.focus();
    window.dispatchEvent(new FocusEvent('blur'));
    await new Promise((resolve) => setTimeout(resolve));
    expect(document.activeElement?.className).toBe('v-content');
    press('Escape');
    await closed;
    expect(el('.overlay')).toBeNull();
  });

  it('reads its letters by their place on the keyboard where the layout types another alphabet', async () => {
    const fs = await memoryDrive({ 'a.txt': 'a', 'b.txt': 'b' });
    const { closed } = view(fs, ['a.txt', 'b.txt']);
    await loaded();
    press('т', { code: 'KeyN' });
    await vi.waitFor(() => expect(text('.v-title')).toBe('b.txt   (2/2)'));
    press('й', { code: 'KeyQ' });
    await closed;
    expect(el('.overlay')).toBeNull();
  });

  it('F4 and e close and then hand the name shown to the editor', async () => {
    const fs = await memoryDrive({ 'a.txt': 'a', 'b.txt': 'b' });
    for (const key of ['F4', 'e', 'E']) {
      const { closed, edits } = view(fs, ['a.txt', 'b.txt']);
      await step('n');
      press(key);
      await closed;
      expect([edits, el('.overlay')]).toEqual([['b.txt'], null]);
    }
  });

  it('keeps every key from the page; with a modifier held nothing is handled; other function keys lose their action', async () => {
    const fs = await memoryDrive({ 'a.txt': 'a', 'b.txt': 'b' });
    const reached: string[] = [];
    const onPage = (event: KeyboardEvent) => reached.push(event.key);
    document.addEventListener('keydown', onPage);
    view(fs, ['a.txt', 'b.txt']);
    await loaded();
    const handled = ['n', 'F7', 'x'].map((key) => press(key, { ctrlKey: key === 'n' }).defaultPrevented);
    document.removeEventListener('keydown', onPage);
    expect([handled, text('.v-title'), reached]).toEqual([[false, true, false], 'a.txt   (1/2)', []]);
  });
});
