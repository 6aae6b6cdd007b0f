// quorvastile-serve against other local processes: requests refused by their heads before any body is read,
// capped bodies and batches, capped and timed-out connections, connections released however they end and the
// calls of those that end early stopped, descriptors run out and recovered, local files that never hold other
// commands, the part files a killed server leaves, and no password left in memory by a call, a body cut off or a
// refused head. Raw requests and sockets, as an attacker would send them.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, truncateSync, writeFileSync } from 'node:fs';
import { request, type IncomingHttpHeaders } from 'node:http';
import { connect, type Socket } from 'node:net';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { PATIENCE_MS } from '../vite/test_patience';
import { copiesInMemory } from './process_memory';
import { appStarted, launchChromium, startServer, tempHome, type Server, type ServerOptions } from './support';

interface Session {
  server: Server;
  port: number;
  cookie: string;
  key: string;
  home: string;
}

interface Answer {
  status: number;
  headers: IncomingHttpHeaders;
  body: string;
  ms: number;
}

const MiB = 1 << 20;
const running: Server[] = [];
const sockets: Socket[] = [];

afterEach(() => {
  for (const socket of sockets.splice(0)) socket.destroy();
  for (const server of running.splice(0)) server.process.kill();
});

function send(
  port: number,
  path: string,
  options: { method?: string; headers?: Record<string, string>; body?: string | Buffer } = {},
): Promise<Answer> {
  const started = performance.now();
  return new Promise((resolve, reject) => {
    const req = request(
      { host: '127.0.0.1', port, path, method: options.method ?? 'GET', headers: options.headers, agent: false },
      (res) => {
        const chunks: Buffer[] = [];
        res.on('data', (c: Buffer) => chunks.push(c));
        res.on('end', () =>
          resolve({
            status: res.statusCode ?? 0,
            headers: res.headers,
            body: Buffer.concat(chunks).toString('latin1'),
            ms: performance.now() - started,
          }),
        );
      },
    );
    req.on('error', reject);
    req.end(options.body);
  });
}

// A server whose launch address was opened: its session cookie and the invoke key the launch answer carries.
async function openSession(options: ServerOptions = {}, home = tempHome()): Promise<Session> {
  const server = await startServer(home, options);
  running.push(server);
  const address = new URL(server.address);
  const port = Number(address.port);
  const launch = await send(port, address.pathname + address.search);
  const cookie = launch.headers['set-cookie']![0]!.split(';')[0]!;
  const key = /"qv-invoke-key","([0-9a-f]{32})"/.exec(launch.body)![1]!;
  return { server, port, cookie, key, home };
}

function command(
  session: Session,
  name: string,
  body: string | Buffer = '{}',
  headers: Record<string, string> = {},
): Promise<Answer> {
  return send(session.port, `/__qv/ipc/${name}`, {
    method: 'POST',
    headers: { Cookie: session.cookie, 'x-qv-key': session.key, 'Content-Type': 'application/json', ...headers },
    body,
  });
}

function openSocket(port: number): Promise<Socket> {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => resolve(socket));
    socket.on('error', reject);
    sockets.push(socket);
  });
}

function closed(socket: Socket): Promise<void> {
  return new Promise((resolve) => (socket.closed ? resolve() : socket.on('close', () => resolve())));
}

// Sends a request head and then up to `total` bytes of body in 1 MiB pieces; answers how many the socket took
// before the server ended the connection, and whether it did within `waitMs` of the head.
function pushBody(
  port: number,
  head: string,
  total: number,
  waitMs: number,
): Promise<{ taken: number; ended: boolean }> {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    sockets.push(socket);
    let taken = 0;
    let ended = false;
    socket.on('error', () => {});
    socket.on('close', () => {
      ended = true;
    });
    const piece = Buffer.alloc(MiB, 'x');
    socket.on('connect', async () => {
      socket.write(head);
      await new Promise((r) => setTimeout(r, waitMs));
      while (!ended && taken < total) {
        taken += piece.length;
        if (!socket.write(piece)) await new Promise((r) => setTimeout(r, 5));
      }
      resolve({ taken, ended });
    });
  });
}

function descriptorsOf(server: Server): number {
  return readdirSync(`/proc/${server.process.pid}/fd`).length;
}

// Connections the server holds a socket for: its end of them, established or closed by the client only.
function connectionsHeld(port: number): number {
  const hex = port.toString(16).toUpperCase().padStart(4, '0');
  const rows = ['/proc/net/tcp', '/proc/net/tcp6'].flatMap((table) => readFileSync(table, 'utf8').split('\n').slice(1));
  return rows.filter((row) => {
    const [, local, , state] = row.trim().split(/\s+/);
    return local?.endsWith(`:${hex}`) && (state === '01' || state === '08');
  }).length;
}

function peakMemoryMiB(server: Server): number {
  const status = readFileSync(`/proc/${server.process.pid}/status`, 'utf8');
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)![1]) / 1024;
}

async function until(done: () => boolean): Promise<void> {
  const end = performance.now() + PATIENCE_MS;
  while (!done() && performance.now() < end) await new Promise((r) => setTimeout(r, 20));
}

// A command as raw HTTP/1.1 bytes, which keep the connection open unless the server ends it.
function rawCommand(session: Session, name: string, body = '{}', cookie = session.cookie): string {
  return (
    `POST /__qv/ipc/${name} HTTP/1.1\r\nHost: 127.0.0.1:${session.port}\r\nCookie: ${cookie}\r\n` +
    `x-qv-key: ${session.key}\r\nContent-Type: application/json\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`
  );
}

// An admitted command whose body never comes: its head asks the server to say when it may send the body.
function stalledRequest(session: Session): string {
  return rawCommand(session, 'fs_info', '').replace('Content-Length: 0\r\n', 'Content-Length: 100\r\nExpect: 100-continue\r\n');
}

const continued = (received: string) => received.includes('100 Continue');

// Writes `request` on the socket and resolves with what came back once `done` says it is complete (for a
// command's streamed answer, its last chunk); the socket stays as it is.
function exchange(socket: Socket, request: string, done = (received: string) => received.endsWith('\r\n0\r\n\r\n')): Promise<string> {
  return new Promise((resolve, reject) => {
    let received = '';
    const onData = (chunk: Buffer) => {
      received += chunk.toString('latin1');
      if (!done(received)) return;
      socket.off('data', onData);
      resolve(received);
    };
    socket.on('data', onData);
    socket.once('close', () => reject(new Error(`closed after ${JSON.stringify(received)}`)));
    socket.write(request);
  });
}

// Everything the server sends on the socket until it ends the connection.
function untilEnded(socket: Socket): Promise<string> {
  return new Promise((resolve) => {
    let received = '';
    socket.on('data', (chunk: Buffer) => (received += chunk.toString('latin1')));
    socket.on('close', () => resolve(received));
  });
}

// Counts the bytes of the answer that comes on `socket` until its last chunk.
function bytesUntilEnd(socket: Socket): Promise<number> {
  return new Promise((resolve) => {
    let received = 0;
    let tail = '';
    socket.on('data', (chunk: Buffer) => {
      received += chunk.length;
      tail = (tail + chunk.subarray(-16).toString('latin1')).slice(-16);
      if (tail.endsWith('\r\n0\r\n\r\n')) resolve(received);
    });
  });
}

// The lines "REPORT <json>" that the test host prints, as they come.
function reportsOf(server: Server): Record<string, unknown>[] {
  const reports: Record<string, unknown>[] = [];
  let pending = '';
  server.process.stdout!.on('data', (chunk: Buffer) => {
    const lines = (pending + chunk.toString()).split('\n');
    pending = lines.pop()!;
    for (const line of lines) {
      const found = /^REPORT (.*)$/.exec(line);
      if (found) reports.push(JSON.parse(found[1]!) as Record<string, unknown>);
    }
  });
  return reports;
}

function expectInfo(answer: Answer, label = ''): void {
  expect(answer.status, label).toBe(200);
  expect(answer.body.startsWith('J{"platform":"linux"'), label).toBe(true);
}

describe('quorvastile-serve against local processes', () => {
  it('ends a refused request with a long body at its head, and never holds what was sent', async () => {
    const session = await openSession();
    const host = `127.0.0.1:${session.port}`;
    const signed = `Cookie: ${session.cookie}\r\nx-qv-key: ${session.key}`;
    const heads: [string, string][] = [
      ['a foreign Host', `Host: evil.example:${session.port}\r\n${signed}`],
      ['a foreign Origin', `Host: ${host}\r\nOrigin: http://evil.example\r\n${signed}`],
      ['no session', `Host: ${host}\r\nx-qv-key: ${session.key}`],
      ['a wrong key', `Host: ${host}\r\nCookie: ${session.cookie}\r\nx-qv-key: ${'0'.repeat(32)}`],
    ];
    for (const [label, lines] of heads) {
      const head =
        `POST /__qv/ipc/fs_info HTTP/1.1\r\n${lines}\r\n` +
        `Content-Type: application/json\r\nContent-Length: ${512 * MiB}\r\n\r\n`;
      const pushed = await pushBody(session.port, head, 512 * MiB, 500);
      expect(pushed.ended, label).toBe(true);
      expect(pushed.taken, label).toBeLessThan(512 * MiB);
    }
    expect(peakMemoryMiB(session.server)).toBeLessThan(256);
    expectInfo(await command(session, 'fs_info'));
  });

  it('caps the bodies of commands with a clear error, and takes a whole write piece', async () => {
    const session = await openSession();
    const tooLarge = (what: string) => `E${JSON.stringify({ kind: 'coreFault', detail: `The request is too large (at most ${what}).` })}`;
    const json = await command(session, 'fs_info', JSON.stringify({ padding: 'p'.repeat(4 * MiB) }));
    expect(json.body).toBe(tooLarge('4 MiB of arguments'));

    const target = join(session.home, 'piece.bin');
    const header = (name: string) => {
      const path = join(session.home, name).split('/').slice(1);
      const piece = { drive: 'C', path, tag: 't1', append: false, last: true, mtime: 0 };
      return { 'Content-Type': 'application/octet-stream', 'x-tbrx': encodeURIComponent(JSON.stringify(piece)) };
    };
    const raw = await command(session, 'fs_write', Buffer.alloc(8 * MiB + 1, 'w'), header('over.bin'));
    expect(raw.body).toBe(tooLarge('8 MiB of data'));
    const whole = await command(session, 'fs_write', Buffer.alloc(8 * MiB, 'w'), header('piece.bin'));
    expect(whole.body).toBe('Jnull');
    expect(readFileSync(target).length).toBe(8 * MiB);
    expect(readdirSync(session.home)).toEqual(['piece.bin']);

    // A body of unknown length could be of any size: the connection ends at the head, with the reason.
    const chunked = await command(session, 'fs_info', '{}', { 'Transfer-Encoding': 'chunked' });
    expect([chunked.status, chunked.body]).toEqual([411, 'A command needs a Content-Length.']);
    expectInfo(await command(session, 'fs_info'));
  });

  it('lets go of every connection that answered a request, or whose client left before the answer', async () => {
    const session = await openSession();
    const before = descriptorsOf(session.server);
    const info = rawCommand(session, 'fs_info');
    // Each closed by the client as soon as its answer is in.
    for (let i = 0; i < 1000; i++) {
      const socket = await openSocket(session.port);
      const answer = await exchange(socket, info);
      if (i === 0) expect(answer).toContain('{"platform":"linux"');
      socket.destroy();
    }
    // Each left open by the client: the server ends it once answered.
    for (let round = 0; round < 10; round++) {
      await Promise.all(
        Array.from({ length: 100 }, async () => {
          const socket = await openSocket(session.port);
          const ended = untilEnded(socket);
          socket.write(info);
          expect(await ended).toContain('{"platform":"linux"');
        }),
      );
    }
    // Each closed by the client before its answer.
    for (let i = 0; i < 500; i++) {
      const socket = await openSocket(session.port);
      socket.write(info);
      socket.destroy();
    }
    expectInfo(await command(session, 'fs_info'));
    await until(() => descriptorsOf(session.server) <= before + 4);
    expect(descriptorsOf(session.server)).toBeLessThanOrEqual(before + 4);
  });

  it('never lets a refused request hold a place, and answers it at its head', async () => {
    const session = await openSession({ args: ['--max-connections', '16'] });
    const before = descriptorsOf(session.server);
    // Heads without credentials that announce a body and never send it.
    const head =
      `POST /__qv/ipc/fs_info HTTP/1.1\r\nHost: 127.0.0.1:${session.port}\r\nx-qv-key: ${session.key}\r\n` +
      `Content-Type: application/json\r\nContent-Length: 1\r\n\r\n`;
    for (let i = 0; i < 128; i++) {
      const socket = await openSocket(session.port);
      const ended = untilEnded(socket);
      socket.write(head);
      expect(await ended).toMatch(/^HTTP\/1\.1 403 Forbidden\r\n[^]*\r\n\r\nOpen the address that quorvastile-serve printed\.$/);
    }
    expectInfo(await command(session, 'fs_info'));
    await until(() => descriptorsOf(session.server) <= before + 4);
    expect(descriptorsOf(session.server)).toBeLessThanOrEqual(before + 4);
  });

  it('writes pieces byte-exact, and a piece cut off mid-way fails only its own call', async () => {
    const session = await openSession();
    const pieceHeaders = (name: string, tag: string, append: boolean, last: boolean) => {
      const path = join(session.home, name).split('/').slice(1);
      const piece = { drive: 'C', path, tag, append, last, mtime: 0 };
      return { 'Content-Type': 'application/octet-stream', 'x-tbrx': encodeURIComponent(JSON.stringify(piece)) };
    };
    // Random bytes in a whole piece and a shorter one, each read by the server in many chunks.
    const whole = randomBytes(16 * MiB - 3);
    const [first, second] = [whole.subarray(0, 8 * MiB), whole.subarray(8 * MiB)];
    expect((await command(session, 'fs_write', first, pieceHeaders('whole.bin', 'w1', false, false))).body).toBe('Jnull');
    expect((await command(session, 'fs_write', second, pieceHeaders('whole.bin', 'w1', true, true))).body).toBe('Jnull');
    expect(readFileSync(join(session.home, 'whole.bin')).equals(whole)).toBe(true);

    // The second piece of another file stops after half its body: nothing of it is written.
    expect((await command(session, 'fs_write', first, pieceHeaders('cut.bin', 'c1', false, false))).body).toBe('Jnull');
    // counted once the server has shut its end of the calls before
    await until(() => connectionsHeld(session.port) === 0);
    const before = descriptorsOf(session.server);
    const socket = await openSocket(session.port);
    const headers = { Cookie: session.cookie, 'x-qv-key': session.key, ...pieceHeaders('cut.bin', 'c1', true, true) };
    const head =
      `POST /__qv/ipc/fs_write HTTP/1.1\r\nHost: 127.0.0.1:${session.port}\r\n` +
      Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`).join('') +
      `Content-Length: ${8 * MiB}\r\n\r\n`;
    socket.write(head);
    await until(() => descriptorsOf(session.server) > before);
    expect(descriptorsOf(session.server)).toBeGreaterThan(before);
    socket.write(whole.subarray(0, 4 * MiB), () => socket.destroy());
    await closed(socket);
    await until(() => descriptorsOf(session.server) <= before);
    expect(descriptorsOf(session.server)).toBeLessThanOrEqual(before);
    const parts = readdirSync(session.home).filter((name) => name.startsWith('.cut.bin.tbrx-part-'));
    expect(readdirSync(session.home).sort()).toEqual([...parts, 'whole.bin'].sort());
    expect(parts).toHaveLength(1);
    expect(readFileSync(join(session.home, parts[0]!)).equals(first)).toBe(true);

    // The page gives that write up; the server writes on as before.
    const abort = { drive: 'C', path: join(session.home, 'cut.bin').split('/').slice(1), tag: 'c1' };
    expect((await command(session, 'fs_abort_write', JSON.stringify(abort))).body).toBe('Jnull');
    expect((await command(session, 'fs_write', second, pieceHeaders('cut.bin', 'c2', false, true))).body).toBe('Jnull');
    expect(readFileSync(join(session.home, 'cut.bin')).equals(second)).toBe(true);
    expect(readdirSync(session.home).sort()).toEqual(['cut.bin', 'whole.bin']);
  });

  it('drops the part file of a write whose page is loaded again before its last piece, and only then', async () => {
    const session = await openSession();
    const first = { drive: 'C', path: join(session.home, 'left.bin').split('/').slice(1), tag: 'r1', append: false, last: false, mtime: 0 };
    const written = await command(session, 'fs_write', Buffer.alloc(MiB, 'p'), {
      'Content-Type': 'application/octet-stream',
      'x-tbrx': encodeURIComponent(JSON.stringify(first)),
    });
    expect(written.body).toBe('Jnull');
    const partFile = [expect.stringMatching(/^\.left\.bin\.tbrx-part-/)];
    expect(readdirSync(session.home)).toEqual(partFile);
    // The page's address loaded by anything but its tab as a document (as the browser's fetch metadata says) is
    // not the page left: another page of 127.0.0.1 may show it as an image or in a frame, or link to it.
    const fetched = (dest: string, mode: string, site: string) => ({ 'Sec-Fetch-Dest': dest, 'Sec-Fetch-Mode': mode, 'Sec-Fetch-Site': site });
    for (const metadata of [{}, fetched('image', 'no-cors', 'same-site'), fetched('iframe', 'navigate', 'same-site'), fetched('document', 'navigate', 'same-site')]) {
      expect((await send(session.port, '/', { headers: { Cookie: session.cookie, ...metadata } })).status).toBe(200);
    }
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(readdirSync(session.home)).toEqual(partFile);
    // The tab is reloaded: its page comes again, and the write's next piece never will.
    expect((await send(session.port, '/', { headers: { Cookie: session.cookie, ...fetched('document', 'navigate', 'same-origin') } })).status).toBe(200);
    await until(() => readdirSync(session.home).length === 0);
    expect(readdirSync(session.home)).toEqual([]);
  });

  it('refuses a batch of more calls than the page ever sends, before reading any of them', async () => {
    const session = await openSession();
    const batch = (body: string) =>
      command(session, ':batch', body, { 'Content-Type': 'application/x-quorvastile-batch' });
    const calls = (count: number) => 'fs_op_done\n{"op":1}\n'.repeat(count);
    const refusal = 'The request is too large (at most 1024 calls in one batch).';
    for (const body of [calls(1025), '\n'.repeat(4 * MiB - 1)]) {
      const answer = await batch(body);
      expect(answer.status).toBe(413);
      expect(answer.body).toBe(refusal);
    }
    const whole = await batch(calls(1024));
    expect(whole.status).toBe(200);
    expect(whole.body.split('J\x04\x00\x00\x00null').length - 1).toBe(1024);
  });

  it('stops the calls of a connection that goes away before their answers', async () => {
    const session = await openSession();
    const reports = reportsOf(session.server);
    const waiting = (op: number) => JSON.stringify({ op, progress: { __channel__: 1 } });
    const saysItWaits = (received: string) => received.includes('M\x01\x00\x00\x00');
    // Alone: the client leaves once the call has said that it waits.
    const alone = await openSocket(session.port);
    await exchange(alone, rawCommand(session, 'test_until_cancelled', waiting(7)), saysItWaits);
    alone.destroy();
    await expect.poll(() => reports).toContainEqual({ cancelled: 7 });
    // In a batch, those that run and those still waiting for a lane.
    const body = [8, 9, 10, 11, 12].map((op) => `test_until_cancelled\n${waiting(op)}\n`).join('');
    const batch = await openSocket(session.port);
    await exchange(
      batch,
      rawCommand(session, ':batch', body).replace('application/json', 'application/x-quorvastile-batch'),
      saysItWaits,
    );
    batch.destroy();
    for (const op of [8, 9, 10, 11, 12]) await expect.poll(() => reports).toContainEqual({ cancelled: op });
    expectInfo(await command(session, 'fs_info'));
  });

  it('stops a pack and an extraction whose connection goes away, and leaves no file of theirs', async () => {
    const session = await openSession();
    const at = (...names: string[]) => join(session.home, ...names).split('/').slice(1);
    mkdirSync(join(session.home, 'src'));
    writeFileSync(join(session.home, 'src', 'zeros.bin'), '');
    truncateSync(join(session.home, 'src', 'zeros.bin'), 1024 ** 3); // sparse, and packs small
    const pack = { sources: [{ drive: 'C', path: at('src') }], level: 1, password: null };
    expect((await command(session, 'dvx_create', JSON.stringify({ drive: 'C', path: at('kept.dvx'), ...pack }))).body).toBe('Jnull');
    // Each call and what is there once it stopped: the folder an extraction made first stays, as after a cancel.
    const calls = [
      ['dvx_create', { drive: 'C', path: at('left.dvx'), ...pack }, ['kept.dvx', 'out']],
      [
        'dvx_extract',
        { drive: 'C', path: at('kept.dvx'), password: null, dd: 'C', dp: at('out'), names: null, strip: '', overwrite: 'rename' },
        ['kept.dvx', 'out', 'out/src'],
      ],
    ] as const;
    mkdirSync(join(session.home, 'out'));
    const written = () => readdirSync(session.home, { recursive: true }).map(String).filter((name) => !name.startsWith('src')).sort();
    for (const [name, args, left] of calls) {
      // The client leaves once the call has reported bytes done.
      const socket = await openSocket(session.port);
      await exchange(socket, rawCommand(session, name, JSON.stringify({ ...args, progress: { __channel__: 1 } })), (received) =>
        /"done":[1-9]/.test(received),
      );
      socket.destroy();
      await until(() => !written().some((file) => file.includes('part')));
      expect(written(), name).toEqual(left);
    }
  });

  it('keeps no copy of a password once its call has answered, its client cut the body off, or its head was refused', async () => {
    const session = await openSession();
    const at = (name: string) => ({ drive: 'C', path: join(session.home, name).split('/').slice(1) });
    const fresh = (use: string) => `${use} ${randomBytes(12).toString('hex')}`;
    // a copy whose first bytes were overwritten still gives the rest away
    const copies = (password: string) => copiesInMemory(session.server.process.pid!, Buffer.from(password.slice(3)));
    const left: Record<string, number> = {};
    const settled = async (use: string, password: string) => {
      await until(() => copies(password) === 0);
      left[use] = copies(password);
    };
    // The first call of a fresh server, on threads that are new.
    mkdirSync(join(session.home, 'src'));
    writeFileSync(join(session.home, 'src', 'a.txt'), 'a');
    const packed = fresh('packed');
    const pack = { ...at('a.dvx'), sources: [at('src')], level: 1, password: packed };
    expect((await command(session, 'dvx_create', JSON.stringify(pack))).body).toBe('Jnull');
    await settled('packed', packed);
    // The body stops short of its announced length, and the client leaves once the server has read what came.
    const cut = fresh('cut');
    const body = JSON.stringify({ ...at('a.dvx'), password: cut });
    const head = rawCommand(session, 'dvx_index', body).replace(/Content-Length: \d+/, `Content-Length: ${body.length + 10}`);
    const socket = await openSocket(session.port);
    await exchange(socket, head.replace('\r\n\r\n', '\r\nExpect: 100-continue\r\n\r\n'), continued);
    await until(() => copies(cut) > 0);
    expect(copies(cut), 'what came of the body was read').toBeGreaterThan(0);
    socket.destroy();
    await settled('cut', cut);
    // A wrong key: the head is refused, and what came of the body is dropped unread.
    const refused = fresh('refused');
    const wrongKey = await openSocket(session.port);
    const ended = untilEnded(wrongKey);
    wrongKey.write(rawCommand(session, 'dvx_index', JSON.stringify({ ...at('a.dvx'), password: refused })).replace(session.key, '0'.repeat(32)));
    expect(await ended).toContain('403 Forbidden');
    await settled('refused', refused);
    expect(left).toEqual({ packed: 0, cut: 0, refused: 0 });
  });

  it('holds back the calls of a batch whose answers the client leaves unread', async () => {
    const session = await openSession();
    const file = join(session.home, 'piece.bin');
    writeFileSync(file, randomBytes(MiB));
    const call = `fs_read\n${JSON.stringify({ drive: 'C', path: file.split('/').slice(1), limit: null })}\n`;
    const calls = 128;
    const batch = rawCommand(session, ':batch', call.repeat(calls)).replace('application/json', 'application/x-quorvastile-batch');
    const before = peakMemoryMiB(session.server);
    const unread = await openSocket(session.port);
    unread.pause();
    unread.write(batch);
    // The same batch read to its end beside it: by then a server that does not wait for its reader has run
    // every call of the unread one too, and holds their answers.
    const read = await openSocket(session.port);
    const readAnswer = bytesUntilEnd(read);
    read.write(batch);
    expect(await readAnswer).toBeGreaterThan(calls * MiB);
    const grown = peakMemoryMiB(session.server) - before;
    // Read at last, every answer comes.
    const unreadAnswer = bytesUntilEnd(unread);
    unread.resume();
    expect(await unreadAnswer).toBeGreaterThan(calls * MiB);
    // Far less than the answers it was not yet asked for (1 MiB each).
    expect(grown).toBeLessThan(calls);
  });

  it('shuts a connection whose admitted request never sends its body, as an idle one', async () => {
    const session = await openSession({ args: ['--idle-ms', '300'] });
    const socket = await openSocket(session.port);
    await exchange(socket, stalledRequest(session), continued);
    await closed(socket);
  });

  it('serves a new client when requests that never send their bodies fill every place', async () => {
    const session = await openSession({ args: ['--max-connections', '16', '--idle-ms', '600000'] });
    for (let i = 0; i < 16; i++) await exchange(await openSocket(session.port), stalledRequest(session), continued);
    expectInfo(await command(session, 'fs_info'));
  });

  it('refuses a request with two Host headers, whichever names this server', async () => {
    const session = await openSession();
    const own = `Host: 127.0.0.1:${session.port}\r\n`;
    for (const hosts of [own + 'Host: elsewhere.example\r\n', 'Host: elsewhere.example\r\n' + own]) {
      const socket = await openSocket(session.port);
      const request = rawCommand(session, 'fs_info').replace(own, hosts);
      const answer = await exchange(socket, request, (received) => received.includes('\r\n\r\n') && received.includes('host'));
      expect(answer.startsWith('HTTP/1.1 403'), hosts).toBe(true);
      expect(answer).toContain('Unknown host.');
    }
  });

  it('answers an empty file\'s read with an empty body and no critical warning of libsoup', async () => {
    // A critical warning would end the server at once.
    const session = await openSession({ env: { G_DEBUG: 'fatal-criticals' } });
    writeFileSync(join(session.home, 'empty.txt'), '');
    const path = join(session.home, 'empty.txt').split('/').slice(1);
    for (let i = 0; i < 2; i++) {
      expect((await command(session, 'fs_read', JSON.stringify({ drive: 'C', path, limit: null }))).body).toBe('B');
    }
    expectInfo(await command(session, 'fs_info'));
  });

  it('sends no Server header', async () => {
    const session = await openSession();
    const answers = [
      await command(session, 'fs_info'),
      await send(session.port, '/'),
      await send(session.port, '/', { headers: { Cookie: session.cookie } }),
    ];
    for (const answer of answers) {
      expect(answer.headers.server).toBeUndefined();
    }
  });

  it('shuts a connection that stays idle', async () => {
    const session = await openSession({ args: ['--idle-ms', '300'] });
    const socket = await openSocket(session.port);
    const started = performance.now();
    await closed(socket);
    const after = performance.now() - started;
    expect(after).toBeGreaterThan(200);
    expect(after).toBeLessThan(3000);
  });

  it('serves a new client when idle connections fill every place', async () => {
    const session = await openSession({ args: ['--max-connections', '16'] });
    const idle: Socket[] = [];
    for (let i = 0; i < 100; i++) idle.push(await openSocket(session.port));
    const answer = await command(session, 'fs_info');
    expectInfo(answer);
    expect(answer.ms).toBeLessThan(1000);
    expect(idle.filter((s) => s.closed || s.readableEnded).length).toBeGreaterThan(0);
  });

  it('accepts again as soon as descriptors are free after they ran out', async () => {
    const limit = 200;
    const session = await openSession({ descriptors: String(limit), args: ['--max-connections', '100000'] });
    const held: Socket[] = [];
    for (let i = 0; i < 2 * limit; i++) held.push(await openSocket(session.port));
    // Out of descriptors, the server lets up to 16 idle connections go at a time: the count stays near the limit.
    await until(() => descriptorsOf(session.server) >= limit - 40);
    expect(descriptorsOf(session.server)).toBeGreaterThanOrEqual(limit - 40);

    // Out of descriptors, the connections idle the longest make room.
    const meanwhile = await command(session, 'fs_info');
    expectInfo(meanwhile, 'while the descriptors are taken');

    await Promise.all(held.map((socket) => (socket.destroy(), closed(socket))));
    const answer = await command(session, 'fs_info');
    expectInfo(answer, 'after they are free');
    expect(answer.ms).toBeLessThan(1000);
  });

  it('raises its soft limit on descriptors to the hard limit', async () => {
    const session = await openSession({ descriptors: '64:4000' });
    const limits = readFileSync(`/proc/${session.server.process.pid}/limits`, 'utf8');
    expect(limits).toMatch(/^Max open files\s+4000\s+4000\s+files/m);
  });

  it('refuses a FIFO at once and answers commands while a local file is held', async () => {
    const session = await openSession();
    const fifo = join(session.home, 'pipe');
    execFileSync('mkfifo', [fifo]);
    writeFileSync(join(session.home, 'slow.held'), 'held bytes');
    const file = (path: string) => `/__qv/file/${session.key}/${encodeURIComponent(path)}`;
    const cookie = { headers: { Cookie: session.cookie } };

    const refused = await send(session.port, file(fifo), cookie);
    expect(refused.status).toBe(403);
    expect(refused.body).toBe('Access denied');
    expect(refused.ms).toBeLessThan(1000);

    const held = send(session.port, file(join(session.home, 'slow.held')), cookie);
    const info = await command(session, 'fs_info');
    expectInfo(info);
    const slow = await held;
    expect(slow.status).toBe(200);
    expect(slow.body).toBe('held bytes');
  });
});

describe('what a server that was killed leaves behind', () => {
  // One piece of a file written into the home folder, as the page writes it.
  const piece = (session: Session, name: string, tag: string, last: boolean) =>
    command(session, 'fs_write', Buffer.from(`bytes of ${name}`), {
      'Content-Type': 'application/octet-stream',
      'x-tbrx': encodeURIComponent(
        JSON.stringify({ drive: 'C', path: join(session.home, name).split('/').slice(1), tag, append: false, last, mtime: 0 }),
      ),
    });

  it('is hidden, and goes when another server writes into that folder, unlike the part files of a running one', async () => {
    const home = tempHome();
    const killed = await openSession({}, home);
    const alive = await openSession({}, home);
    expect((await piece(killed, 'big.bin', 't1', false)).body).toBe('Jnull');
    expect((await piece(alive, 'held.bin', 't2', false)).body).toBe('Jnull');
    const parts = readdirSync(home);
    expect(parts).toHaveLength(2);
    for (const name of parts) expect(name).toMatch(/^\.(big|held)\.bin\.tbrx-part-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+-w[0-9a-f]{16}$/);
    const held = parts.find((name) => name.startsWith('.held'))!;

    killed.server.process.kill('SIGKILL');
    await new Promise((resolve) => killed.server.process.once('exit', resolve));
    const writer = await openSession({}, home);
    expect((await piece(writer, 'new.txt', 't3', true)).body).toBe('Jnull');
    expect(readdirSync(home).sort()).toEqual([held, 'new.txt']);

    // The page lists the new file and not the part file of the server still writing.
    const shown = await startServer(home);
    running.push(shown);
    const browser = await launchChromium();
    try {
      const page = await browser.newPage();
      await page.goto(shown.address);
      await appStarted(page);
      const names = await page.$$eval('.panel.left .row .nm', (cells) => cells.map((cell) => cell.textContent));
      expect(names).toContain('new.txt');
      expect(names.some((name) => name?.includes('.tbrx-part-'))).toBe(false);
    } finally {
      await browser.close();
    }
  });
});
