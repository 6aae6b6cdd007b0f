// The desktop window's transport: commands are POSTs on the shell's command scheme; the shell delivers
// channel messages and events by calling `deliver` and `emit` on its bootstrap object. A reply names
// how many channel messages of its call came before it, and waits for them, so order holds. A call with
// a raw body, a possibly large reply or a password takes the bulk way of the window's web process extension
// instead, which hands the reply over whole, in the frames of the loopback server's answers.

import { CallBatcher } from './batch';
import type { Bridge, BulkWay, DragDropEvent, InvokeOptions, ShellGlobal } from './bridge_types';
import { channelsOf, deliverToChannel, isRawBody } from './channel';
import { coreFailure } from './core_failure';
import { fileAddress } from './file_address';
import { commandRequest, errorValue, replyValue, streamedValue, type CommandRequest } from './request';
import { FrameReader, readFrames } from './stream_frames';

const STREAM_TYPE = 'application/x-quorvastile-stream';

interface PendingCall {
  received: number;
  wake: (() => void) | null;
}

// The shell sends big replies gzip-compressed: the web view reads a scheme response in small pieces.
async function inflated(response: Response): Promise<Uint8Array> {
  const stream = response.body!.pipeThrough(new DecompressionStream('gzip'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The reply of a call on the bulk way, and the number of channel messages sent before it.
async function bulkCall(bulk: BulkWay, command: string, request: CommandRequest): Promise<{ reply: Uint8Array; messages: number }> {
  const body = request.body instanceof Blob ? new Uint8Array(await request.body.arrayBuffer()) : (request.body as string | Uint8Array);
  return new Promise((resolve, reject) => {
    bulk.call(command, JSON.stringify(request.headers), body, (reply, messages, error) => {
      if (reply) resolve({ reply, messages });
      else {
        // the web view's own words are for the developer's console; the user reads the kind
        console.warn(`bulk call ${command}:`, error);
        reject(coreFailure('windowSilent', { command }));
      }
    });
  });
}

export function createWindowBridge(shell: ShellGlobal, bulk = window.__QUORVASTILE_BULK__): Bridge {
  let nextCall = 1;
  const pending = new Map<number, PendingCall>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  // A batch's channel messages come in its answer stream, not through `deliver`.
  const batcher = new CallBatcher(shell);

  shell.deliver = (call, channel, message) => {
    const waiting = pending.get(call);
    deliverToChannel(channel, message);
    if (waiting) {
      waiting.received++;
      waiting.wake?.();
    }
  };
  shell.emit = (event, payload) => {
    for (const listener of listeners.get(event) ?? []) listener(payload);
  };

  async function untilReceived(call: PendingCall, count: number): Promise<void> {
    while (call.received < count) await new Promise<void>((resolve) => (call.wake = resolve));
    call.wake = null;
  }

  // Calls in a batch take no extra step: many small ones run at once. Bytes take the bulk way, batch or not.
  function invoke<T>(command: string, args?: unknown, options: InvokeOptions = {}): Promise<T> {
    const shared = batcher.takes(args, options) && !(bulk && options.bulk);
    return shared ? batcher.invoke<T>(command, args) : invokeAlone<T>(command, args, options);
  }

  async function invokeAlone<T>(command: string, args: unknown, options: InvokeOptions): Promise<T> {
    const id = nextCall++;
    const call: PendingCall = { received: 0, wake: null };
    pending.set(id, call);
    try {
      const request = commandRequest(shell.key, id, args, options);
      if (bulk && (options.bulk || options.secret || isRawBody(args))) {
        const { reply, messages } = await bulkCall(bulk, command, request);
        const frames = new FrameReader(deliverToChannel);
        frames.push(reply);
        await untilReceived(call, messages);
        return streamedValue(frames.finish()) as T;
      }
      const response = await fetch(shell.ipc + encodeURIComponent(command), {
        method: 'POST',
        ...request,
        // WebKitGTK cannot hand a Blob body to a custom scheme's handler: it goes as its bytes, one copy.
        body: request.body instanceof Blob ? await request.body.arrayBuffer() : request.body,
      });
      const contentType = response.headers.get('content-type');
      if (contentType === STREAM_TYPE) {
        // Raw bytes still being read when the reply began: its end says whether all of them came.
        const reply = await readFrames(response.body!, deliverToChannel);
        await untilReceived(call, Number(response.headers.get('x-qv-messages') ?? 0));
        if (reply.kind === 'E') throw errorValue(reply.body);
        return reply.body as T;
      }
      const gzipped = response.headers.get('x-qv-encoding') === 'gzip';
      const body = gzipped ? await inflated(response) : new Uint8Array(await response.arrayBuffer());
      await untilReceived(call, Number(response.headers.get('x-qv-messages') ?? 0));
      if (response.headers.get('x-qv-status') !== 'ok') throw errorValue(body);
      return replyValue(contentType, body) as T;
    } finally {
      pending.delete(id);
      for (const channel of channelsOf(args)) channel.close();
    }
  }

  // The shell emits an event to the page only while the page listens for it.
  async function listen(event: string, listener: (payload: unknown) => void): Promise<() => Promise<void>> {
    await invoke('shell:event.listen', { event });
    const set = listeners.get(event) ?? new Set();
    set.add(listener);
    listeners.set(event, set);
    return async () => {
      set.delete(listener);
      if (set.size === 0) await invoke('shell:event.unlisten', { event }).catch(() => {});
    };
  }

  return {
    transport: 'window',
    invoke,
    // WebKit's player reads no custom scheme: sound and video get the file's own address.
    fileUrl: (path, use) => (use === 'play' ? fileAddress(path) : shell.files + encodeURIComponent(path)),
    closeWindow: () => invoke('shell:window.close'),
    setZoom: (factor) => invoke('shell:webview.set_zoom', { factor }),
    onDragDrop: async (handler) => {
      const stop = await listen('drag-drop', (payload) => handler(payload as DragDropEvent));
      return () => void stop();
    },
    onCloseRequest: (handler) => listen('close-request', () => handler()),
  };
}
