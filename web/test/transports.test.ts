import { gzipSync } from 'node:zlib';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Channel, setBridge, shellBridge, type ShellGlobal } from '../src/shell/bridge';
import { CancelError, coreFailure, CoreFailure } from '../src/shell/core_failure';
import { createHttpBridge } from '../src/shell/http_transport';
import { createWindowBridge } from '../src/shell/window_transport';

afterEach(() => {
  vi.unstubAllGlobals();
  setBridge(undefined);
  delete window.__QUORVASTILE__;
});

function shell(transport: 'window' | 'http'): ShellGlobal {
  return { transport, key: 'k'.repeat(32), ipc: 'ipc://localhost/', files: 'files://localhost/' };
}

function header(init: RequestInit | undefined, name: string): string | undefined {
  return (init?.headers as Record<string, string>)[name];
}

describe('window transport', () => {
  it('sends the key, the call number and JSON arguments, and holds the reply until its messages arrived', async () => {
    const global = shell('window');
    const bridge = createWindowBridge(global);
    const seen: number[] = [];
    const progress = new Channel<number>((n) => seen.push(n));
    const fetchMock = vi.fn(async (_url: string, init?: RequestInit) => {
      const call = Number(header(init, 'x-qv-call'));
      // The messages come after the reply's headers, as script evaluations may.
      setTimeout(() => [1, 2, 3].forEach((n) => global.deliver!(call, progress.id, n)), 5);
      return new Response('{"copied":true}', {
        headers: { 'x-qv-status': 'ok', 'x-qv-messages': '3', 'content-type': 'application/json' },
      });
    });
    vi.stubGlobal('fetch', fetchMock);
    await expect(bridge.invoke('fs_copy', { op: 4, progress }, { headers: { 'x-tbrx': 'h' } })).resolves.toEqual({
      copied: true,
    });
    expect(seen).toEqual([1, 2, 3]);
    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url).toBe('ipc://localhost/fs_copy');
    expect(init?.body).toBe(`{"op":4,"progress":{"__channel__":${progress.id}}}`);
    expect(header(init, 'x-qv-key')).toBe('k'.repeat(32));
    expect(header(init, 'x-tbrx')).toBe('h');
    expect(header(init, 'Content-Type')).toBe('application/json');
  });

  it('inflates a reply the shell sent gzip-compressed', async () => {
    const bridge = createWindowBridge(shell('window'));
    const listing = { names: Array.from({ length: 5000 }, (_, i) => `file-${i}.dat`) };
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(gzipSync(JSON.stringify(listing)), {
        headers: { 'x-qv-status': 'ok', 'x-qv-encoding': 'gzip', 'content-type': 'application/json' },
      })),
    );
    await expect(bridge.invoke('fs_list', {})).resolves.toEqual(listing);
  });

  it('sends raw bodies as bytes, a Blob as its bytes, and answers raw replies with bytes; failures reject by their kind', async () => {
    const bridge = createWindowBridge(shell('window'));
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init?: RequestInit) => {
        if (url.endsWith('fs_read')) {
          return new Response(new Uint8Array([0, 255]), {
            headers: { 'x-qv-status': 'ok', 'content-type': 'application/octet-stream' },
          });
        }
        expect(header(init, 'Content-Type')).toBe('application/octet-stream');
        bodies.push(init?.body);
        return new Response('{"kind":"diskFull"}', { headers: { 'x-qv-status': 'error' } });
      }),
    );
    const bodies: unknown[] = [];
    const piece = new Blob(['piece']);
    await expect(bridge.invoke('fs_read', { drive: 'C' })).resolves.toEqual(new Uint8Array([0, 255]));
    await expect(bridge.invoke('fs_write', new Uint8Array([1]))).rejects.toEqual(coreFailure('diskFull'));
    await expect(bridge.invoke('fs_write', piece)).rejects.toBeInstanceOf(CoreFailure);
    // The window's scheme cannot take a Blob body: its bytes go instead.
    expect(bodies[0]).toEqual(new Uint8Array([1]));
    expect(new TextDecoder().decode(bodies[1] as ArrayBuffer)).toBe('piece');
  });

  it('collects a reply streamed in pieces, and rejects with the failure of one that fails after its first pieces', async () => {
    const bridge = createWindowBridge(shell('window'));
    const head = [0x53, 4, 0, 0, 0, 0, 0, 0, 0];
    const pieces = [0x44, 2, 0, 0, 0, 9, 8, 0x44, 2, 0, 0, 0, 7, 6];
    const ends = { good: [0x42], bad: [0x45, ...new TextEncoder().encode('{"kind":"systemError","error":"EHOSTDOWN"}')] };
    vi.stubGlobal(
      'fetch',
      vi.fn(async (_url: string, init?: RequestInit) => {
        const body = [...head, ...pieces, ...ends[JSON.parse(init!.body as string).end as 'good' | 'bad']];
        return new Response(new Uint8Array(body), {
          headers: { 'x-qv-status': 'ok', 'content-type': 'application/x-quorvastile-stream' },
        });
      }),
    );
    await expect(bridge.invoke('fs_read', { end: 'good' })).resolves.toEqual(new Uint8Array([9, 8, 7, 6]));
    await expect(bridge.invoke('fs_read', { end: 'bad' })).rejects.toMatchObject({ kind: 'systemError', params: { error: 'EHOSTDOWN' } });
  });

  it('sends raw bodies and calls hinted bulk or secret on the bulk way, holding a reply until its messages arrived; other calls keep to the scheme', async () => {
    const global = shell('window');
    const encode = (kind: string, body: Uint8Array | string) => {
      const bytes = typeof body === 'string' ? new TextEncoder().encode(body) : body;
      return new Uint8Array([kind.charCodeAt(0), ...bytes]);
    };
    const calls: { command: string; headers: Record<string, string>; body: string | Uint8Array | null }[] = [];
    const seen: number[] = [];
    const progress = new Channel<number>((n) => seen.push(n));
    const bulk = {
      call: vi.fn((command: string, headersJson: string, body: string | Uint8Array | null, done: (reply: Uint8Array<ArrayBuffer> | null, messages: number, error: string | null) => void) => {
        const headers = JSON.parse(headersJson) as Record<string, string>;
        calls.push({ command, headers, body });
        if (command === 'fs_write' || command === 'dvx_index') return done(encode('J', 'null'), 0, null);
        if (command === 'fs_missing') return done(null, 0, 'the page went away');
        if (command === 'fs_bad') return done(encode('E', '{"kind":"systemError","error":"EHOSTDOWN"}'), 0, null);
        setTimeout(() => [1, 2].forEach((n) => global.deliver!(Number(headers['x-qv-call']), progress.id, n)), 5);
        done(encode('B', new Uint8Array([7, 8, 9])), 2, null);
      }),
    };
    const bridge = createWindowBridge(global, bulk);
    vi.stubGlobal('fetch', vi.fn(async () => new Response('{"small":1}', { headers: { 'x-qv-status': 'ok', 'content-type': 'application/json' } })));
    await expect(bridge.invoke('fs_write', new Blob([new Uint8Array([1, 2])]), { headers: { 'x-tbrx': 'h' } })).resolves.toBeNull();
    await expect(bridge.invoke('fs_read', { progress }, { bulk: true })).resolves.toEqual(new Uint8Array([7, 8, 9]));
    expect(seen).toEqual([1, 2]);
    // a read that may share a request goes the bulk way too
    await expect(bridge.invoke('fs_read', {}, { batch: true, bulk: true })).resolves.toEqual(new Uint8Array([7, 8, 9]));
    await expect(bridge.invoke('fs_bad', {}, { bulk: true })).rejects.toMatchObject({ kind: 'systemError', params: { error: 'EHOSTDOWN' } });
    const warned = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(bridge.invoke('fs_missing', {}, { bulk: true })).rejects.toMatchObject({ kind: 'windowSilent', params: { command: 'fs_missing' } });
    expect(warned).toHaveBeenCalledWith('bulk call fs_missing:', 'the page went away');
    warned.mockRestore();
    await expect(bridge.invoke('dvx_index', { password: 'long enough' }, { secret: true })).resolves.toBeNull();
    await expect(bridge.invoke('fs_stat', {})).resolves.toEqual({ small: 1 });
    expect(calls.map((c) => c.command)).toEqual(['fs_write', 'fs_read', 'fs_read', 'fs_bad', 'fs_missing', 'dvx_index']);
    expect(calls[0]!.body).toEqual(new Uint8Array([1, 2]));
    expect(calls[0]!.headers).toMatchObject({ 'x-tbrx': 'h', 'x-qv-key': 'k'.repeat(32), 'Content-Type': 'application/octet-stream' });
    expect(calls[1]!.body).toBe(`{"progress":{"__channel__":${progress.id}}}`);
  });

  it('gives players a file:// address with the name bytes that are not UTF-8 as they are on disk', () => {
    const bridge = createWindowBridge(shell('window'));
    const cases: [string, string][] = [
      ['/home/u/a b#?.wav', 'file:///home/u/a%20b%23%3F.wav'],
      ['/home/u/né.webm', 'file:///home/u/n%C3%A9.webm'],
      // the byte E9 of a Latin-1 name reaches the page as U+10FFE9
      ['/home/u/n\u{10FFE9}.wav', 'file:///home/u/n%E9.wav'],
    ];
    expect(cases.map(([path]) => bridge.fileUrl(path, 'play'))).toEqual(cases.map(([, address]) => address));
    expect(bridge.fileUrl('/home/u/a b.png')).toBe('files://localhost/%2Fhome%2Fu%2Fa%20b.png');
  });

  it('forwards drop events to listeners after asking the shell to send them', async () => {
    const global = shell('window');
    const bridge = createWindowBridge(global);
    const commands: string[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) => {
        commands.push(url);
        return new Response('null', { headers: { 'x-qv-status': 'ok' } });
      }),
    );
    const events: unknown[] = [];
    const stop = await bridge.onDragDrop((e) => events.push(e));
    global.emit!('drag-drop', { type: 'drop', position: { x: 900, y: 300 }, paths: ['/a'] });
    stop();
    global.emit!('drag-drop', { type: 'leave', position: { x: 0, y: 0 } });
    expect(events).toEqual([{ type: 'drop', position: { x: 900, y: 300 }, paths: ['/a'] }]);
    await vi.waitFor(() => expect(commands).toEqual(['ipc://localhost/shell%3Aevent.listen', 'ipc://localhost/shell%3Aevent.unlisten']));
  });
});

describe('http transport', () => {
  function streamed(chunks: number[][]): Response {
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const c of chunks) controller.enqueue(new Uint8Array(c));
        controller.close();
      },
    });
    return new Response(body, { headers: { 'content-type': 'application/x-quorvastile-stream' } });
  }

  it('delivers streamed channel messages before resolving with the reply', async () => {
    const bridge = createHttpBridge(shell('http'));
    const order: string[] = [];
    const channel = new Channel<number>((n) => order.push('message ' + n));
    const id = channel.id;
    const frame = [0x4d, id, 0, 0, 0, 1, 0, 0, 0, 0x35];
    vi.stubGlobal('fetch', vi.fn(async () => streamed([frame.slice(0, 4), frame.slice(4), [0x4a, 0x31]])));
    const value = await bridge.invoke<number>('fs_search', { progress: channel });
    order.push('reply ' + value);
    expect(order).toEqual(['message 5', 'reply 1']);
  });

  it('sends a Blob body as it is, never a copy of its bytes', async () => {
    const bridge = createHttpBridge(shell('http'));
    const fetchMock = vi.fn(async () => streamed([[0x4a, ...new TextEncoder().encode('null')]]));
    vi.stubGlobal('fetch', fetchMock);
    const piece = new Blob(['piece']);
    await bridge.invoke('fs_write', piece, { headers: { 'x-tbrx': 'h' } });
    const init = (fetchMock.mock.calls[0] as unknown as [string, RequestInit])[1];
    expect([init.body, header(init, 'Content-Type')]).toEqual([piece, 'application/octet-stream']);
    expect(init.body).toBe(piece);
  });

  it('rejects with the failure, a cancel as CancelError, and with a plain error when the server refuses the call', async () => {
    const bridge = createHttpBridge(shell('http'));
    const failing = (body: string) => vi.fn(async () => streamed([[0x45], [...new TextEncoder().encode(body)]]));
    vi.stubGlobal('fetch', failing('{"kind":"invalidName","name":"a/b"}'));
    await expect(bridge.invoke('fs_list', {})).rejects.toEqual(coreFailure('invalidName', { name: 'a/b' }));
    vi.stubGlobal('fetch', failing('{"kind":"cancelled"}'));
    await expect(bridge.invoke('fs_list', {})).rejects.toBeInstanceOf(CancelError);
    vi.stubGlobal('fetch', failing('{"kind":"a kind the page does not know"}'));
    await expect(bridge.invoke('fs_list', {})).rejects.toThrow('{"kind":"a kind the page does not know"}');
    vi.stubGlobal('fetch', vi.fn(async () => new Response('forbidden', { status: 403 })));
    await expect(bridge.invoke('fs_list', {})).rejects.toMatchObject({ kind: 'coreRefused', params: { status: 403 } });
  });

  it('has no window to close, zoom or drop onto', async () => {
    const bridge = createHttpBridge(shell('http'));
    await expect(bridge.closeWindow()).rejects.toThrow();
    await expect(bridge.setZoom(2)).rejects.toThrow();
    expect(bridge.fileUrl('/home/u/a b.png')).toBe('files://localhost/%2Fhome%2Fu%2Fa%20b.png');
  });
});

describe('shellBridge', () => {
  it('is null in an ordinary browser and follows the shell bootstrap object otherwise', () => {
    expect(shellBridge()).toBeNull();
    setBridge(undefined);
    window.__QUORVASTILE__ = shell('http');
    expect(shellBridge()?.transport).toBe('http');
    setBridge(undefined);
    window.__QUORVASTILE__ = shell('window');
    expect(shellBridge()?.transport).toBe('window');
  });
});

describe.each(['http', 'window'] as const)('batches through the %s transport', (transport) => {
  const create = transport === 'http' ? createHttpBridge : createWindowBridge;

  function u32(n: number): number[] {
    return [n & 255, (n >> 8) & 255, (n >> 16) & 255, n >>> 24];
  }

  function replyFrame(index: number, kind: 'J' | 'E', text: string): number[] {
    const body = [...new TextEncoder().encode(text)];
    return [0x52, ...u32(index), kind.charCodeAt(0), ...u32(body.length), ...body];
  }

  function messageFrame(channel: number, message: unknown): number[] {
    const body = [...new TextEncoder().encode(JSON.stringify(message))];
    return [0x4d, ...u32(channel), ...u32(body.length), ...body];
  }

  // The calls a batch body carries, as [name, arguments].
  function callsOf(body: string): [string, unknown][] {
    const lines = body.split('\n').slice(0, -1);
    return lines.flatMap((line, i) => (i % 2 === 0 ? [[line, JSON.parse(lines[i + 1]!)] as [string, unknown]] : []));
  }

  // An answer stream whose chunks the test releases one by one.
  function heldStream(): { response: Response; send(bytes: number[]): void; end(): void } {
    let controller!: ReadableStreamDefaultController<Uint8Array>;
    const body = new ReadableStream<Uint8Array>({ start: (c) => void (controller = c) });
    return {
      response: new Response(body, { headers: { 'content-type': 'application/x-quorvastile-batch' } }),
      send: (bytes) => controller.enqueue(new Uint8Array(bytes)),
      end: () => controller.close(),
    };
  }

  it('sends the calls of one turn in one request and settles each as its reply arrives, in any order', async () => {
    const bridge = create(shell(transport));
    const stream = heldStream();
    const fetchMock = vi.fn(async () => stream.response);
    vi.stubGlobal('fetch', fetchMock);
    const seen: number[] = [];
    const progress = new Channel<number>((n) => seen.push(n));
    const settled: string[] = [];
    const calls = [
      bridge.invoke('fs_copy', { op: 1, progress }, { batch: true }).then((v) => settled.push(`copy ${v} after ${seen.join(',')}`)),
      bridge.invoke('fs_stat', { path: ['a'] }, { batch: true }).catch((e: unknown) => settled.push(`stat failed: ${(e as CoreFailure).kind}`)),
      bridge.invoke('fs_op_done', { op: 1 }, { batch: true }).then((v) => settled.push(`done ${v}`)),
    ];
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(1));
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('ipc://localhost/:batch');
    expect(header(init, 'x-qv-key')).toBe('k'.repeat(32));
    expect(header(init, 'Content-Type')).toBe('application/x-quorvastile-batch');
    expect(callsOf(init.body as string)).toEqual([
      ['fs_copy', { op: 1, progress: { __channel__: progress.id } }],
      ['fs_stat', { path: ['a'] }],
      ['fs_op_done', { op: 1 }],
    ]);
    stream.send(replyFrame(2, 'J', 'null'));
    await vi.waitFor(() => expect(settled).toEqual(['done null']));
    const messages = [...messageFrame(progress.id, 7), ...messageFrame(progress.id, 8), ...replyFrame(0, 'J', '"ok"')];
    // A frame may be split anywhere.
    stream.send(messages.slice(0, 5));
    stream.send([...messages.slice(5), ...replyFrame(1, 'E', '{"kind":"notFound"}')]);
    stream.end();
    await Promise.all(calls);
    expect(settled).toEqual(['done null', 'copy ok after 7,8', 'stat failed: notFound']);
  });

  it('fails the calls left without a reply when the stream ends, and every call when the core refuses', async () => {
    const bridge = create(shell(transport));
    const stream = heldStream();
    vi.stubGlobal('fetch', vi.fn(async () => stream.response));
    const answered = bridge.invoke('fs_stat', {}, { batch: true });
    const orphan = bridge.invoke('fs_stat', {}, { batch: true });
    stream.send(replyFrame(0, 'J', '{"size":1}'));
    stream.end();
    await expect(answered).resolves.toEqual({ size: 1 });
    await expect(orphan).rejects.toMatchObject({ kind: 'cutReply' });

    vi.stubGlobal('fetch', vi.fn(async () => new Response('forbidden', { status: 403 })));
    const refused = [bridge.invoke('fs_stat', {}, { batch: true }), bridge.invoke('fs_list', {}, { batch: true })];
    for (const call of refused) await expect(call).rejects.toMatchObject({ kind: 'coreRefused', params: { status: 403 } });
  });

  it('splits a long queue into requests of at most 1024 calls', async () => {
    const bridge = create(shell(transport));
    const sizes: number[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (_url: string, init?: RequestInit) => {
        const calls = callsOf(init!.body as string);
        sizes.push(calls.length);
        return new Response(new Uint8Array(calls.flatMap((_, i) => replyFrame(i, 'J', String(i)))));
      }),
    );
    const replies = await Promise.all(Array.from({ length: 1100 }, () => bridge.invoke<number>('fs_op_done', {}, { batch: true })));
    expect([sizes, replies[1023], replies[1024], replies[1099]]).toEqual([[1024, 76], 1023, 0, 75]);
  });

  it('sends calls without the hint, with headers of their own or with raw bodies alone', async () => {
    const bridge = create(shell(transport));
    const urls: string[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string) => {
        urls.push(url);
        return transport === 'http'
          ? new Response(new Uint8Array([0x4a, ...new TextEncoder().encode('null')]))
          : new Response('null', { headers: { 'x-qv-status': 'ok', 'content-type': 'application/json' } });
      }),
    );
    await Promise.all([
      bridge.invoke('fs_stat', {}),
      bridge.invoke('fs_write', new Uint8Array([1]), { batch: true }),
      bridge.invoke('fs_stat', {}, { batch: true, headers: { 'x-tbrx': 'h' } }),
    ]);
    expect(urls).toEqual(['ipc://localhost/fs_stat', 'ipc://localhost/fs_write', 'ipc://localhost/fs_stat']);
  });
});
