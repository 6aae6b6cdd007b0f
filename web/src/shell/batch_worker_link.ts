// The batch worker from the page's side: batches go through the worker once it runs, and on the page's
// thread before that or when it cannot start. A worker that stops fails the batches it held.

import type { BatchFetch, BatchSink } from './batch_fetch';
import { WORKER_READY, type BatchWorkerReport } from './batch_worker_jobs';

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
    for (const event of report.events) {
      if (event.length === 2) batch.sink.message(event[0], event[1]);
      else batch.sink.reply(event[0], event[1], event[2]);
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
