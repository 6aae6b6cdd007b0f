// Bundled by the end-to-end tests and added to the served page, so they can call the core through the
// page's own bridge module.
import { NativeFs } from '../src/fs/native_fs';
import { Channel, shellBridge } from '../src/shell/bridge';

declare global {
  interface Window {
    qvHarness: {
      bridge: ReturnType<typeof shellBridge>;
      Channel: typeof Channel;
      batchChecks: typeof batchChecks;
      NativeFs: typeof NativeFs;
    };
  }
}

// Four calls made together: the requests that carried them, the reply that came last (the slow call's), the
// others, each with its channel messages counted and checked when its reply came, and whether those came
// well before the slow one.
async function batchChecks(): Promise<{ requests: string[]; last: string; early: string[]; streamed: boolean }> {
  const bridge = shellBridge()!;
  const requests: string[] = [];
  const sent = window.fetch;
  // The page's own calls (its watch of the mounts) go on meanwhile: only the test's are counted.
  window.fetch = (url, init) => {
    const name = String(url).split('/').pop()!;
    if (name === ':batch' || name.startsWith('test_')) requests.push(name);
    return sent(url, init);
  };
  try {
    const order: string[] = [];
    const started = performance.now();
    const at: number[] = [];
    const seen: number[] = [];
    const channel = new Channel<number>((n) => seen.push(n));
    const batch = { batch: true };
    await Promise.all([
      bridge.invoke('test_wait', { ms: 400 }, batch).then((v) => order.push(`slow ${v}`)),
      bridge
        .invoke('test_channel', { count: 300, progress: channel }, batch)
        .then((v) => order.push(`channel ${v} after ${seen.length} in order ${seen.every((n, i) => n === i)}`)),
      bridge.invoke('test_missing', {}, batch).catch((e: unknown) => order.push(`error ${(e as Error).message}`)),
      bridge.invoke('test_wait', { ms: 0 }, batch).then((v) => order.push(`quick ${v}`)),
    ].map((call) => call.then(() => at.push(performance.now() - started))));
    // The others' replies did not wait for the slow one's.
    const streamed = at[2]! < at[3]! - 150;
    return { requests, last: order[3]!, early: order.slice(0, 3).sort(), streamed };
  } finally {
    window.fetch = sent;
  }
}

window.qvHarness = { bridge: shellBridge(), Channel, batchChecks, NativeFs };
