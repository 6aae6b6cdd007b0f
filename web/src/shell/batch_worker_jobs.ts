// What the page and the batch worker say to each other, and the worker's side of one batch.

import { fetchBatch } from './batch_fetch';
import type { ReplyKind } from './stream_frames';

export interface BatchWorkerRequest {
  id: number;
  ipc: string;
  key: string;
  body: string;
}

// In the order of the answer stream: [channel, message] is a channel message, [index, kind, value] a reply.
export type BatchEvent = [number, unknown] | [number, ReplyKind, unknown];

// The events read since the last report; `end` comes with the last report of a batch, `failure` with the
// error text that ended it early.
export interface BatchWorkerReport {
  id: number;
  events: BatchEvent[];
  end?: true;
  failure?: string;
}

// The worker's first message: it runs and takes batches.
export const WORKER_READY = 'ready';

// Sends one batch and reports what each piece of its answer stream held.
export async function runBatch({ id, ipc, key, body }: BatchWorkerRequest, post: (report: BatchWorkerReport) => void): Promise<void> {
  let events: BatchEvent[] = [];
  const report = (ending: { failure?: string } | null) => {
    if (ending) post({ id, events, end: true, ...ending });
    else if (events.length > 0) post({ id, events });
    events = [];
  };
  const sink = {
    message: (channel: number, message: unknown) => void events.push([channel, message]),
    reply: (index: number, kind: ReplyKind, value: unknown) => void events.push([index, kind, value]),
  };
  try {
    await fetchBatch(ipc, key, body, sink, { credentials: 'same-origin' }, () => report(null));
    report({});
  } catch (error) {
    report({ failure: error instanceof Error ? error.message : String(error) });
  }
}
