// The zip worker: Deflate of large files and extraction of large entries, off the page's thread.

import { ZipWorkerJobs, type ZipWorkerReply, type ZipWorkerRequest } from './zip_worker_jobs';

interface WorkerScope {
  postMessage(reply: ZipWorkerReply, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<ZipWorkerRequest>) => void) | null;
}

const scope = self as unknown as WorkerScope;
const jobs = new ZipWorkerJobs((reply, transfer) => scope.postMessage(reply, transfer));
scope.onmessage = (event) => jobs.handle(event.data);
