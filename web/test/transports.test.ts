import { gzipSync } from 'node:zlib';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Channel, setBridge, shellBridge, type ShellGlobal } from '../src/shell/bridge';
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

  it('sends raw bodies as bytes, a Blob as its bytes, and answers raw replies with bytes; errors reject with the text', async () => {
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
        return new Response('"The disk is full"', { headers: { 'x-qv-status': 'error' } });
      }),
    );
    const bodies: unknown[] = [];
    const piece = new Blob(['piece']);
    await expect(bridge.invoke('fs_read', { drive: 'C' })).resolves.toEqual(new Uint8Array([0, 255]));
    await expect(bridge.invoke('fs_write', new Uint8Array([1]))).rejects.toBe('The disk is full');
    await expect(bridge.invoke('fs_write', piece)).rejects.toBe('The disk is full');
    // The window's scheme cannot take a Blob body: its bytes go instead.
    expect(bodies[0]).toEqual(new Uint8Array([1]));
    expect(new TextDecoder().decode(bodies[1] as ArrayBuffer)).toBe('piece');
  });

  it('collects a reply streamed in pieces, and rejects with the text of one that fails after its first pieces', async () => {
    const bridge = createWindowBridge(shell('window'));
    const head = [0x53, 4, 0, 0, 0, 0, 0, 0, 0];
    const pieces = [0x44, 2, 0, 0, 0, 9, 8, 0x44, 2, 0, 0, 0, 7, 6];
    const ends = { good: [0x42], bad: [0x45, ...new TextEncoder().encode('"Input/output error"')] };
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
    await expect(bridge.invoke('fs_read', { end: 'bad' })).rejects.toBe('Input/output error');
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

  it('rejects with the error text, and with a plain error when the server refuses the call', async () => {
    const bridge = createHttpBridge(shell('http'));
    vi.stubGlobal('fetch', vi.fn(async () => streamed([[0x45], [...new TextEncoder().encode('"Not found"')]])));
    await expect(bridge.invoke('fs_list', {})).rejects.toBe('Not found');
    vi.stubGlobal('fetch', vi.fn(async () => new Response('forbidden', { status: 403 })));
    await expect(bridge.invoke('fs_list', {})).rejects.toThrow('the core refused the call (403)');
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
