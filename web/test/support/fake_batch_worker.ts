// The batch worker on the test's own thread: the worker's jobs as they are, with its messages passed
// on later turns of the event loop, in order, as a worker's are.

import { runBatch, WORKER_READY, type BatchWorkerRequest } from '../../src/shell/batch_worker_jobs';

export class FakeBatchWorker {
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  onmessageerror: (() => void) | null = null;
  requests = 0;
  terminated = false;

  // `running`: whether it says at once that it runs, or waits for `run`.
  constructor(running = true) {
    if (running) this.run();
  }

  run(): void {
    this.post(WORKER_READY);
  }

  postMessage(request: BatchWorkerRequest): void {
    this.requests++;
    void runBatch(request, (report) => this.post(report));
  }

  terminate(): void {
    this.terminated = true;
  }

  // The worker's error event.
  fail(): void {
    this.onerror?.();
  }

  private post(data: unknown): void {
    setTimeout(() => {
      if (!this.terminated) this.onmessage?.({ data });
    }, 0);
  }
}
