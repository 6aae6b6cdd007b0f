// The batch worker from the page's side: batches go through the worker once it runs, and on the page's
// thread before that or when it cannot start. A worker that stops fails the batches it held.

import type { BatchFetch, BatchSink } from './batch_fetch';
import { MESSAGE_EVENT, WORKER_READY, type BatchWorkerReport } from './batch_worker_jobs';
import type { ReplyKind } from './stream_frames';

interface RunningBatch {
  sink: BatchSink;
  resolve(): void;
  reject(reason: unknown): void;
}

export function startBatchWorker(): Worker {
  return new Worker(new URL('./batch_worker.ts', import.meta.url), { type: 'module' });
}

export function workerBatchFetch(onThread: BatchFetch, start: () => Worker = startBatchWorker): BatchFetch {
  let worker: Worker | null = null;
  let ready = false;
  let nextId = 1;
  const running = new Map<number, RunningBatch>();

  const receive = (report: BatchWorkerReport) => {
    const batch = running.get(report.id);
    if (!batch) return;
    const events = report.events;
    for (let at = 0; at + 2 < events.length; at += 3) {
      const kind = events[at];
      if (kind === MESSAGE_EVENT) batch.sink.message(events[at + 1] as number, events[at + 2]);
      else batch.sink.reply(events[at + 1] as number, kind as ReplyKind, events[at + 2]);
    }
    if (!report.end) return;
    running.delete(report.id);
    if (report.failure === undefined) batch.resolve();
    else batch.reject(new Error(report.failure));
  };
  const stop = () => {
    ready = false;
    worker?.terminate();
    worker = null;
    for (const batch of running.values()) batch.reject(new Error('the batch worker stopped'));
    running.clear();
  };

  try {
    worker = start();
    worker.onmessage = (event: MessageEvent<BatchWorkerReport | typeof WORKER_READY>) => {
      if (event.data === WORKER_READY) ready = true;
      else receive(event.data);
    };
    worker.onerror = worker.onmessageerror = stop;
  } catch {
    worker = null;
  }

  return (ipc, key, body, sink) => {
    if (!worker || !ready) return onThread(ipc, key, body, sink);
    const id = nextId++;
    const sent = worker;
    return new Promise<void>((resolve, reject) => {
      running.set(id, { sink, resolve, reject });
      sent.postMessage({ id, ipc, key, body });
    });
  };
}
