// The system's mounts as the core watches them: one call that the core answers once the mount table changes,
// made again after each answer, so that the page asks nothing while the mounts stay as they are.

import { CoreFailure } from '../shell/core_failure';
import { callFs } from './core_calls';

// A call that failed on its way (the loopback server restarted, the connection dropped) is made again this much
// later; any other failure is the core's own answer that it cannot watch the mounts here.
const RETRY_MS = 1000;
const ON_THE_WAY: ReadonlySet<string> = new Set(['coreRefused', 'brokenReply', 'cutReply', 'windowSilent']);

// Calls `changed` after each change of the mounts from now on, one at a time. Answers how to stop; the call
// that waits then stays unanswered until the next change, and its answer is dropped.
export function watchMountTable(changed: () => Promise<void>): () => void {
  let stopped = false;
  let retry: ReturnType<typeof setTimeout> | undefined;
  const watch = async () => {
    let seen: number | null = null;
    while (!stopped) {
      try {
        const version: number = await callFs<number>('fs_mounts_changed', { seen });
        if (stopped) return;
        const first = seen === null;
        seen = version;
        if (!first) await changed().catch(() => {});
      } catch (error) {
        if (stopped || (error instanceof CoreFailure && !ON_THE_WAY.has(error.kind))) return;
        await new Promise((resolve) => (retry = setTimeout(resolve, RETRY_MS)));
      }
    }
  };
  void watch();
  return () => {
    stopped = true;
    clearTimeout(retry);
  };
}
