// What the page and the batch worker say to each other, and the worker's side of one batch.

import { fetchBatch } from './batch_fetch';
import type { ReplyKind } from './stream_frames';

export interface BatchWorkerRequest {
  id: number;
  ipc: string;
  key: string;
  body: string;
}

// What was read since the last report, in the order of the answer stream, three values per event in one
// flat list (cheaper to pass than a list per event): MESSAGE_EVENT, channel, message for a channel message;
// the reply's kind, call index, value for a reply. `end` comes with the last report of a batch, `failure`
// with the error text that ended it early.
export interface BatchWorkerReport {
  id: number;
  events: unknown[];
  end?: true;
  failure?: string;
}

export const MESSAGE_EVENT = 'M';

// The worker's first message: it runs and takes batches.
export const WORKER_READY = 'ready';

// Sends one batch and reports what each piece of its answer stream held.
export async function runBatch({ id, ipc, key, body }: BatchWorkerRequest, post: (report: BatchWorkerReport) => void): Promise<void> {
  let events: unknown[] = [];
  const report = (ending: { failure?: string } | null) => {
    if (ending) post({ id, events, end: true, ...ending });
    else if (events.length > 0) post({ id, events });
    events = [];
  };
  const sink = {
    message: (channel: number, message: unknown) => void events.push(MESSAGE_EVENT, channel, message),
    reply: (index: number, kind: ReplyKind, value: unknown) => void events.push(kind, index, value),
  };
  try {
    await fetchBatch(ipc, key, body, sink, { credentials: 'same-origin' }, () => report(null));
    report({});
  } catch (error) {
    report({ failure: error instanceof Error ? error.message : String(error) });
  }
}
