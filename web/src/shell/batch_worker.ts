// The batch worker: sends batches of calls to the core and reads their answer streams off the page's
// thread, which then receives each piece's decoded messages and replies in one report.

import { runBatch, WORKER_READY, type BatchWorkerReport, type BatchWorkerRequest } from './batch_worker_jobs';

interface WorkerScope {
  postMessage(message: BatchWorkerReport | typeof WORKER_READY): void;
  onmessage: ((event: MessageEvent<BatchWorkerRequest>) => void) | null;
}

const scope = self as unknown as WorkerScope;
scope.onmessage = (event) => void runBatch(event.data, (report) => scope.postMessage(report));
scope.postMessage(WORKER_READY);
