// The loopback server's transport: commands are POSTs to the page's own origin (the session cookie
// travels with them), and each answer is one stream of channel frames followed by the reply.

import { CallBatcher } from './batch';
import type { Bridge, InvokeOptions, ShellGlobal } from './bridge_types';
import { channelsOf, deliverToChannel } from './channel';
import { coreFailure } from './core_failure';
import { commandRequest, streamedValue } from './request';
import { readFrames } from './stream_frames';


export function createHttpBridge(shell: ShellGlobal): Bridge {
  let nextCall = 1;
  const batcher = new CallBatcher(shell, { credentials: 'same-origin' });

  // Calls in a batch take no extra step: many small ones run at once.
  function invoke<T>(command: string, args?: unknown, options: InvokeOptions = {}): Promise<T> {
    return batcher.takes(args, options) ? batcher.invoke<T>(command, args) : invokeAlone<T>(command, args, options);
  }

  async function invokeAlone<T>(command: string, args: unknown, options: InvokeOptions): Promise<T> {
    const request = commandRequest(shell.key, nextCall++, args, options);
    try {
      const response = await fetch(shell.ipc + encodeURIComponent(command), {
        method: 'POST',
        credentials: 'same-origin',
        ...request,
      });
      if (!response.ok || !response.body) throw coreFailure('coreRefused', { status: response.status });
      return streamedValue(await readFrames(response.body, deliverToChannel)) as T;
    } finally {
      for (const channel of channelsOf(args)) channel.close();
    }
  }

  return {
    transport: 'http',
    invoke,
    fileUrl: (path) => shell.files + encodeURIComponent(path),
    closeWindow: () => Promise.reject(coreFailure('desktopOnly')),
    setZoom: () => Promise.reject(coreFailure('desktopOnly')),
    onDragDrop: () => Promise.reject(coreFailure('desktopOnly')),
    onCloseRequest: () => Promise.reject(coreFailure('desktopOnly')),
  };
}
