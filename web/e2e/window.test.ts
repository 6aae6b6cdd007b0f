import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { PATIENCE_MS } from '../vite/test_patience';
import { BATCH_RESULT, tempHome } from './support';
import { runTool, runWindow, startDisplay, type Display } from './window_host';

// Runs inside the window's page, after the harness, and reports through the test command.
async function checksInTheWindow(picture: string, written: string[], fifo: string, held: string, patienceMs: number): Promise<void> {
  const { bridge, Channel } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  try {
    // File pieces leave the page as slices of a Blob; the scheme must get their bytes.
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 31 + 7) & 255);
    const blob = new Blob([bytes]);
    const piece = (append: boolean, last: boolean) => ({
      headers: { 'x-tbrx': encodeURIComponent(JSON.stringify({ drive: 'C', path: written, tag: 'blob1', append, last, mtime: Date.now() })) },
    });
    await bridge!.invoke('fs_write', blob.slice(0, 65_536), piece(false, false));
    await bridge!.invoke('fs_write', blob.slice(65_536), piece(true, true));

    // The application's own zoom goes to the web view: the page's viewport narrows, the root stays unscaled.
    const until = async (ready: () => boolean) => {
      while (!ready()) await new Promise((resolve) => setTimeout(resolve, 50));
    };
    const percent = () => document.querySelector('.zoom-pct')?.textContent;
    await until(() => percent() === '100%');
    const width = window.innerWidth;
    document.querySelectorAll<HTMLElement>('.zoom-btn')[1].click();
    await until(() => percent() === '110%');
    await until(() => window.innerWidth < width);
    const zoom = {
      label: percent(),
      narrower: Math.round((width / window.innerWidth) * 100) / 100,
      rootZoom: document.documentElement.style.getPropertyValue('zoom'),
    };
    document.querySelector<HTMLElement>('.zoom-pct')!.click();
    await until(() => percent() === '100%');
    await document.fonts.ready;
    const interLoaded = [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'Inter' && f.status === 'loaded');

    const seen: number[] = [];
    const channel = new Channel<number>((n) => seen.push(n));
    const reply = await bridge!.invoke<number>('test_channel', { count: 1000, progress: channel });
    const channelResult = { reply, countAtReply: seen.length, inOrder: seen.every((n, i) => n === i) };

    const img = document.createElement('img');
    img.src = bridge!.fileUrl(picture);
    document.body.append(img);
    await img.decode();
    const part = await fetch(bridge!.fileUrl(picture), { headers: { Range: 'bytes=1-3' } });
    const partResult = {
      status: part.status,
      text: await part.text(),
      sandbox: part.headers.get('content-security-policy'),
      nosniff: part.headers.get('x-content-type-options'),
    };

    // A FIFO is refused at once; a file whose open is held for two seconds holds no command meanwhile.
    const fifoStarted = performance.now();
    const fifoStatus = (await fetch(bridge!.fileUrl(fifo))).status;
    const fifoMs = performance.now() - fifoStarted;
    const heldText = fetch(bridge!.fileUrl(held)).then((r) => r.text());
    await new Promise((resolve) => setTimeout(resolve, 200));
    const infoStarted = performance.now();
    await bridge!.invoke('fs_info');
    const infoMs = performance.now() - infoStarted;
    const localFiles = {
      fifo: fifoStatus,
      fifoAtOnce: fifoMs < 1000 || fifoMs,
      infoWithin100ms: infoMs < 100 || infoMs,
      held: await heldText,
    };

    const batch = await window.qvHarness.batchChecks();

    const shell = window.__QUORVASTILE__!;
    const wrongKey = await fetch(shell.ipc + 'fs_info', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'x-qv-key': '0'.repeat(32) },
      body: '{}',
    });
    const refused = await bridge!.invoke('shell:window.set_size', {}).then(
      () => 'allowed',
      (e: unknown) => (e as Error).message,
    );
    await bridge!.setZoom(1.5);
    const info = await bridge!.invoke<{ version: string }>('fs_info');
    await report({
      zoom,
      interLoaded,
      channel: channelResult,
      batch,
      image: [img.naturalWidth, img.naturalHeight],
      part: partResult,
      localFiles,
      wrongKey: wrongKey.status,
      refused,
      version: info.version,
    });
    // Then files dropped from outside, while the test's XDND source drags them in.
    const events: unknown[] = [];
    await new Promise<void>((resolve, reject) => {
      setTimeout(() => reject(new Error('no drop arrived')), patienceMs);
      void bridge!
        .onDragDrop((event) => {
          events.push(event);
          if (event.type === 'drop') resolve();
        })
        .then(() => report({ listening: true }), reject);
    });
    await report({ drops: events });
  } catch (error) {
    await report({ error: String(error) });
  }
  await bridge!.closeWindow();
}

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==',
  'base64',
);

let display: Display;

beforeAll(async () => {
  display = await startDisplay();
});

afterAll(() => {
  display?.stop();
});

const SUB_FILES = 4000;

// Runs inside the window's page without a second bridge (which would take the shell's events from the
// page): says when the panels are up, then waits for the dropped file's row and the report's toast.
async function dropInTheWindow(patienceMs: number): Promise<void> {
  const { report, close } = window.qvWindow;
  const rowShown = (name: string) => Array.from(document.querySelectorAll('.panel.left .row .nm')).some((e) => e.textContent === name);
  const until = async (test: () => boolean) => {
    for (let waited = 0; !test() && waited < patienceMs; waited += 50) await new Promise((r) => setTimeout(r, 50));
    return test();
  };
  await until(() => document.querySelector('.panel.left.active') !== null);
  // the page starts listening for drops after its panels are up
  await new Promise((r) => setTimeout(r, 500));
  await report({ ready: true });
  const shown = await until(() => rowShown('dropped.txt'));
  await until(() => document.querySelector('.toast')?.textContent?.startsWith('Copied') === true);
  await report({ shown, toast: document.querySelector('.toast')?.textContent });
  await close();
}

// Runs inside the window's page, which opens its panels at a deep home folder: reads what the
// application shows, then waits while the test double-clicks the folder "sub" with the real mouse.
async function applicationInTheWindow(lastFolder: string, patienceMs: number): Promise<void> {
  const { bridge } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  const until = (test: () => boolean) =>
    new Promise<void>((resolve, reject) => {
      const end = Date.now() + patienceMs;
      const check = () => (test() ? resolve() : Date.now() > end ? reject(new Error('waited in vain')) : setTimeout(check, 20));
      check();
    });
  try {
    await until(() => document.querySelectorAll('.panel .row.cur').length === 2);
    const left = document.querySelector('.panel.left')!;
    // Which characters of the path are drawn at the left and the right edge of the header's box.
    const box = left.querySelector('.hdr .path')!;
    const edges = box.getBoundingClientRect();
    const offsetAt = (x: number) => document.caretRangeFromPoint(x, (edges.top + edges.bottom) / 2)?.startOffset ?? -1;
    const rows = Array.from(left.querySelectorAll<HTMLElement>('.row'));
    const sub = rows.find((row) => row.querySelector('.nm')?.textContent === 'sub')!.getBoundingClientRect();
    await report({
      names: rows.map((row) => row.querySelector('.nm')!.textContent),
      startHidden: offsetAt(edges.left + 4) > 5,
      endShown: offsetAt(edges.right - 4) >= box.textContent!.length - 1,
      sub: [Math.round(sub.left + 60), Math.round(sub.top + sub.height / 2)],
    });
    await until(() => box.textContent!.endsWith('/sub') && left.querySelectorAll('.row').length > 1);
    await report({ entered: box.textContent!.slice(-lastFolder.length - 4), status: left.querySelector('.st-main')!.textContent });
  } catch (error) {
    await report({ error: String(error) });
  }
  await bridge!.closeWindow();
}

// Runs inside the window's page: reads a file of several pieces through the command scheme and a stream that
// fails after its first pieces, and reports what arrived.
async function streamedReadsInTheWindow(path: string[], size: number): Promise<void> {
  const { bridge } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  try {
    const bytes = await bridge!.invoke<Uint8Array>('fs_read', { drive: 'C', path });
    let exact = bytes.length === size;
    for (let i = 0; exact && i < size; i++) exact = bytes[i] === ((i * 31 + 7) & 255);
    const failed = await bridge!.invoke('test_failing_stream', { pieces: 2 }).then(
      (got) => `answered ${(got as Uint8Array).length} bytes`,
      (error: unknown) => (error as Error).message,
    );
    await report({ length: bytes.length, exact, failed });
  } catch (error) {
    await report({ error: String(error) });
  }
  await bridge!.closeWindow();
}

// Runs inside the window's page: reads a file of many pieces and writes it back as the panels do (NativeFs),
// from the File and from its bytes, next to a read that fails after its first pieces, and reports what arrived
// and which way the calls took.
async function largeFilesInTheWindow(path: string[], size: number, copy: string[]): Promise<void> {
  const { bridge, NativeFs } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  const pattern = (i: number) => (i * 31 + 7) & 255;
  try {
    const bulk = window.__QUORVASTILE_BULK__!;
    const bulkCalls: string[] = [];
    const call = bulk.call.bind(bulk);
    bulk.call = (command, headers, body, done) => {
      bulkCalls.push(command);
      call(command, headers, body, done);
    };
    const schemeCalls: string[] = [];
    const sent = window.fetch;
    window.fetch = (url, init) => {
      schemeCalls.push(String(url).split('/').pop()!);
      return sent(url, init);
    };
    const drive = new NativeFs('drv-C', 'C:', 'C');
    const [file, failed] = await Promise.all([
      drive.read(path),
      bridge!.invoke('test_failing_stream', { pieces: 2 }, { bulk: true }).then(
        (got) => `answered ${(got as Uint8Array).length} bytes`,
        (error: unknown) => (error as Error).message,
      ),
    ]);
    const bytes = new Uint8Array(await file.arrayBuffer());
    let exact = bytes.length === size;
    for (let i = 0; exact && i < size; i++) exact = bytes[i] === pattern(i);
    await drive.write(copy, file);
    // bytes, not a Blob, as the editor and a zip's flush hand them over
    await drive.write([...copy.slice(0, -1), 'from-bytes.bin'], bytes);
    // A body at an offset in its buffer goes as its own bytes.
    const inner = new Uint8Array([9, 9, 1, 2, 3, 9]).subarray(2, 5);
    const header = { drive: 'C', path: [...copy.slice(0, -1), 'inner.bin'], tag: 'inner', append: false, last: true, mtime: Date.now() };
    await bridge!.invoke('fs_write', inner, { headers: { 'x-tbrx': encodeURIComponent(JSON.stringify(header)) } });
    const wrongKey = await new Promise<string>((resolve) =>
      call('fs_info', JSON.stringify({ 'Content-Type': 'application/json', 'x-qv-key': '0'.repeat(32), 'x-qv-call': '0' }), '{}', (reply, _messages, error) =>
        resolve(reply ? new TextDecoder().decode(reply) : String(error)),
      ),
    );
    window.fetch = sent;
    await report({
      length: bytes.length,
      exact,
      failed,
      bulkCalls: [...new Set(bulkCalls)].sort(),
      schemeCalls: schemeCalls.filter((name) => name.startsWith('fs_read') || name.startsWith('fs_write')),
      wrongKey,
    });
  } catch (error) {
    await report({ error: String(error) });
  }
  await bridge!.closeWindow();
}

// Runs inside the window's page on each load. The first time it starts a call that waits for its operation's cancel
// and, once the call says that it waits, leaves the page by reloading it; the second time it reports and closes.
async function callsOfALeftPage(): Promise<void> {
  const { bridge, Channel } = window.qvHarness;
  if (sessionStorage.getItem('qv-left') === null) {
    sessionStorage.setItem('qv-left', 'yes');
    const waits = new Channel<number>(() => location.reload());
    void bridge!.invoke('test_until_cancelled', { op: 41, progress: waits }).catch(() => {});
    return;
  }
  await bridge!.invoke('test_report', { result: JSON.stringify({ reloaded: true }) });
  await bridge!.closeWindow();
}

// Runs inside the window's page, whose home folder holds only a.txt: records where the focus goes in the
// pack form while the test presses Alt+F5, then Tab, Down, four Tabs and Enter with the real keyboard.
async function packFormInTheWindow(patienceMs: number): Promise<void> {
  const { bridge } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  const until = (test: () => boolean) =>
    new Promise<boolean>((resolve) => {
      const end = Date.now() + patienceMs;
      const check = () => (test() ? resolve(true) : Date.now() > end ? resolve(false) : setTimeout(check, 20));
      check();
    });
  const focusOrder: string[] = [];
  // which fields look disabled when the focus first leaves the drop-down, .zip chosen
  let faded: boolean[] = [];
  const isForm = (overlay: Element | null | undefined) => overlay?.querySelector('.dlg-title')?.textContent === 'Pack (Alt+F5)';
  const form = () => document.querySelector('.overlay .dlg-title')?.textContent === 'Pack (Alt+F5)';
  // Only the form's own controls: on a busy machine the job's window can come up in time to take the focus.
  document.addEventListener('focusin', (event) => {
    const el = event.target;
    if (!(el instanceof HTMLElement) || !isForm(el.closest('.overlay'))) return;
    focusOrder.push(el instanceof HTMLSelectElement ? `select ${el.value}` : el instanceof HTMLInputElement ? `input ${el.type}` : el.textContent ?? '');
    if (el.textContent === 'Pack' && faded.length === 0) {
      faded = Array.from(document.querySelectorAll('.overlay .frow'), (row) => Number(getComputedStyle(row).opacity) < 0.6);
    }
  });
  await until(() => document.querySelector('.panel.left.active .row.cur .nm')?.textContent === 'a.txt');
  await report({ ready: true });
  await until(form);
  await report({ form: true });
  const closed = await until(() => !form());
  // the window stays until the packed file is listed
  await until(() => Array.from(document.querySelectorAll('.panel.left .row .nm')).some((e) => e.textContent === 'a.zip'));
  await report({ focusOrder, closed, faded });
  await bridge!.closeWindow();
}

// Runs inside the window's page, whose home folder holds only a.txt: reports what the command line holds
// and where the panels are after the test types "abc", presses the keys that act on files and panels and
// types "d" with the real keyboard; then how far F1 help scrolled after Esc, F1 and End.
async function typingInTheWindow(patienceMs: number): Promise<void> {
  const { bridge } = window.qvHarness;
  const report = (result: unknown) => bridge!.invoke('test_report', { result: JSON.stringify(result) });
  const until = (test: () => boolean) =>
    new Promise<boolean>((resolve) => {
      const end = Date.now() + patienceMs;
      const check = () => (test() ? resolve(true) : Date.now() > end ? resolve(false) : setTimeout(check, 20));
      check();
    });
  const line = () => document.querySelector('.cmdline .cmd-text')?.textContent;
  const cursor = () => document.querySelector('.panel.left .row.cur .nm')?.textContent;
  await until(() => cursor() === 'a.txt' && document.querySelector('.panel.left.active') !== null);
  await report({ ready: true });
  await until(() => line() === 'abcd');
  await report({
    line: line(),
    cursor: cursor(),
    leftActive: document.querySelector('.panel.left')?.classList.contains('active'),
    dialogs: document.querySelectorAll('.overlay').length,
  });
  const help = () => document.querySelector<HTMLElement>('.overlay .dlg-body');
  const atEnd = () => {
    const body = help();
    return body !== null && body.scrollHeight > body.clientHeight && body.scrollTop >= body.scrollHeight - body.clientHeight - 1;
  };
  await report({ helpAtEnd: await until(atEnd) });
  await bridge!.closeWindow();
}

describe('the page in the desktop window', () => {
  it('zooms the web view, writes Blob pieces, streams channels, answers batches call by call, serves local files without holding commands, refuses a wrong key, takes drops', async () => {
    const home = tempHome();
    const picture = join(home, 'picture.png');
    writeFileSync(picture, PNG);
    const fifo = join(home, 'pipe');
    execFileSync('mkfifo', [fifo]);
    const held = join(home, 'slow.held');
    writeFileSync(held, 'held bytes');
    const written = join(home, 'written.bin');
    let dropper: Promise<number | null> | null = null;
    const { reports, code } = await runWindow(display, checksInTheWindow, [picture, written.split('/').filter(Boolean), fifo, held, PATIENCE_MS], { HOME: home }, (report) => {
      // The window is centred at (280, 110) on the 1920x1080 screen: the drop lands at (301, 201) in it.
      if (!dropper && report.listening) dropper = runTool(display, 'xdnd_drop', ['Quorvastile', '580', '310', picture]);
    });
    expect(reports[0]).toEqual({
      zoom: { label: '110%', narrower: 1.1, rootZoom: '' },
      interLoaded: true,
      channel: { reply: 1000, countAtReply: 1000, inOrder: true },
      batch: BATCH_RESULT,
      image: [1, 1],
      part: { status: 206, text: 'PNG', sandbox: 'sandbox', nosniff: 'nosniff' },
      localFiles: { fifo: 403, fifoAtOnce: true, infoWithin100ms: true, held: 'held bytes' },
      wrongKey: 403,
      refused: 'shell:window.set_size not allowed on window main',
      version: '2.1.0',
    });
    expect(readFileSync(written)).toEqual(Buffer.from(new Uint8Array(70_000).map((_, i) => (i * 31 + 7) & 255)));
    expect(reports[1]).toEqual({ listening: true });
    expect(await dropper).toBe(0);
    const drops = reports[2].drops as { type: string; position: { x: number; y: number }; paths?: string[] }[];
    expect(drops[0]).toEqual({ type: 'enter', position: { x: 300, y: 200 }, paths: [picture] });
    expect(drops.at(-1)).toEqual({ type: 'drop', position: { x: 301, y: 201 }, paths: [picture] });
    expect(drops.slice(1, -1).every((e) => e.type === 'over')).toBe(true);
    expect(code).toBe(0);
  });

  it('under LANG=C.UTF-8 sorts names without regard to case, keeps the end of a deep path in view, and enters a big folder on a double-click', async () => {
    const levels = Array.from({ length: 50 }, (_, i) => `level-${String(i + 1).padStart(2, '0')}`);
    const home = join(tempHome(), ...levels);
    mkdirSync(join(home, 'sub'), { recursive: true });
    for (const name of ['README', 'notes.txt', 'Zeta.md', 'alpha.txt']) writeFileSync(join(home, name), '');
    // Enough long names that the listing of "sub" comes compressed.
    for (let i = 0; i < SUB_FILES; i++) writeFileSync(join(home, 'sub', `a-rather-long-file-name-for-the-listing-to-be-big-${i}.txt`), '');
    let clicker: Promise<number | null> | null = null;
    const { reports, code } = await runWindow(display, applicationInTheWindow, [levels.at(-1)!, PATIENCE_MS], { HOME: home, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' }, (report) => {
      const at = report.sub as number[] | undefined;
      if (!clicker && at) clicker = runTool(display, 'xtest_click', ['Quorvastile', String(at[0]), String(at[1]), '2']);
    });
    expect(reports[0]).toEqual({
      names: ['..', 'sub', 'alpha.txt', 'notes.txt', 'README', 'Zeta.md'],
      startHidden: true,
      endShown: true,
      sub: expect.any(Array),
    });
    expect(await clicker).toBe(0);
    expect(reports[1]).toEqual({ entered: 'level-50/sub', status: `${SUB_FILES} files (0 B), 0 folders` });
    expect(code).toBe(0);
  });

  it('stops the calls of a page that is left', async () => {
    const { reports, code } = await runWindow(display, callsOfALeftPage, [], { HOME: tempHome() }, () => {});
    expect(reports).toContainEqual({ cancelled: 41 });
    expect(reports).toContainEqual({ reloaded: true });
    expect(code).toBe(0);
  });

  it('reads a file of several pieces byte-exact, and a read that fails after its first pieces as an error', async () => {
    const home = tempHome();
    const size = 9 * 1024 * 1024 + 5;
    const file = join(home, 'pieces.bin');
    writeFileSync(file, Buffer.from(new Uint8Array(size).map((_, i) => (i * 31 + 7) & 255)));
    const { reports, code } = await runWindow(display, streamedReadsInTheWindow, [file.split('/').filter(Boolean), size], { HOME: home }, () => {});
    expect(reports).toEqual([{ length: size, exact: true, failed: 'ioError' }]);
    expect(code).toBe(0);
  });

  it('reads and writes a 64 MiB file byte-exact past the command scheme, from a File and from bytes, and a read that fails part-way fails its own call only', async () => {
    const home = tempHome();
    const size = 64 * 1024 * 1024 + 5;
    const file = join(home, 'large.bin');
    const content = Buffer.from(new Uint8Array(size).map((_, i) => (i * 31 + 7) & 255));
    writeFileSync(file, content);
    const copy = join(home, 'copy.bin');
    const { reports, code } = await runWindow(display, largeFilesInTheWindow, [file.split('/').filter(Boolean), size, copy.split('/').filter(Boolean)], { HOME: home }, () => {});
    expect(reports).toEqual([
      {
        length: size,
        exact: true,
        failed: 'ioError',
        bulkCalls: ['fs_read', 'fs_write', 'test_failing_stream'],
        schemeCalls: [],
        wrongKey: expect.stringMatching(/^E.*Wrong invoke key/),
      },
    ]);
    expect(readFileSync(copy).equals(content)).toBe(true);
    expect(readFileSync(join(home, 'from-bytes.bin')).equals(content)).toBe(true);
    expect([...readFileSync(join(home, 'inner.bin'))]).toEqual([1, 2, 3]);
    expect(code).toBe(0);
  });

  it('the pack form: Tab cycles the enabled controls once .zip is chosen, and Enter on the drop-down packs', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'a.txt'), 'packed');
    let keys: Promise<number | null> = Promise.resolve(null);
    const { reports, code } = await runWindow(display, packFormInTheWindow, [PATIENCE_MS], { HOME: home }, (report) => {
      if (report.ready) keys = runTool(display, 'xtest_keys', ['Quorvastile', 'alt+F5']);
      if (report.form) keys = runTool(display, 'xtest_keys', ['Quorvastile', 'Tab', 'Down', 'Tab', 'Tab', 'Tab', 'Tab', 'Return']);
    });
    expect(await keys).toBe(0);
    expect(reports.at(-1)).toEqual({
      focusOrder: ['input text', 'select dvx', 'Pack', 'Cancel', 'input text', 'select zip'],
      closed: true,
      faded: [false, false, true, true],
    });
    expect(readFileSync(join(home, 'a.zip')).subarray(0, 2).toString()).toBe('PK');
    expect(code).toBe(0);
  });

  it('with text on the command line, Delete, Shift+Delete, Home, End, Left and Right act on no file and no panel; F1 help scrolls by keys', async () => {
    const home = tempHome();
    writeFileSync(join(home, 'a.txt'), 'kept');
    let keys: Promise<number | null> = Promise.resolve(null);
    const { reports, code } = await runWindow(display, typingInTheWindow, [PATIENCE_MS], { HOME: home }, (report) => {
      if (report.ready) keys = runTool(display, 'xtest_keys', ['Quorvastile', 'a', 'b', 'c', 'Delete', 'shift+Delete', 'Home', 'End', 'Left', 'Right', 'd']);
      if (report.line !== undefined) keys = runTool(display, 'xtest_keys', ['Quorvastile', 'Escape', 'F1', 'End']);
    });
    expect(await keys).toBe(0);
    expect(reports.slice(1)).toEqual([{ line: 'abcd', cursor: 'a.txt', leftActive: true, dialogs: 0 }, { helpAtEnd: true }]);
    expect(readFileSync(join(home, 'a.txt'), 'utf8')).toBe('kept');
    expect(code).toBe(0);
  });

  it('copies a file dropped onto the left panel into the folder it shows', async () => {
    const home = tempHome();
    const dropped = join(tempHome(), 'dropped.txt');
    writeFileSync(dropped, 'from outside');
    let dropper: Promise<number | null> | null = null;
    const { reports, code } = await runWindow(display, dropInTheWindow, [PATIENCE_MS], { HOME: home }, (report) => {
      // (300, 400) in the window is inside the left panel, which shows the home folder
      if (!dropper && report.ready) dropper = runTool(display, 'xdnd_drop', ['Quorvastile', '580', '510', dropped]);
    }, 'window_report.ts');
    expect(await dropper).toBe(0);
    expect(reports[1]).toEqual({ shown: true, toast: 'Copied: 1 item.' });
    expect(readFileSync(join(home, 'dropped.txt'), 'utf8')).toBe('from outside');
    expect(readFileSync(dropped, 'utf8')).toBe('from outside');
    expect(code).toBe(0);
  });
});
