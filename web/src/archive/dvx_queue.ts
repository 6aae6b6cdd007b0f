// One archive create or extract at a time, so that two of them never compete for the disk. A job
// queued behind another waits with a note in its window and can be cancelled while it waits; it keeps
// its place in the line until everything before it has ended.

import type { OpResult } from '../ops/job_context';
import { recordFailure } from '../ops/op_steps';
import { CancelError } from '../ui/errors';
import { sleep } from '../ui/timers';
import { translateText } from '../ui/translate';

const WAIT_TICK_MS = 150;

// What the queue uses of a job's context.
export interface QueuedJob {
  cancelled(): boolean;
  status?(text: string): void;
}

let tail: Promise<void> = Promise.resolve();
let jobsInLine = 0;

// Looks for a cancel every 150 ms until everything before this job has ended.
async function waitForTurn(predecessor: Promise<void>, job: QueuedJob): Promise<void> {
  const turn = predecessor.then(() => true);
  while (!(await Promise.race([turn, sleep(WAIT_TICK_MS).then(() => false)]))) {
    if (job.cancelled()) throw new CancelError();
  }
}

export async function runDvxExclusive<T>(job: QueuedJob, body: () => Promise<T>): Promise<T> {
  const predecessor = tail;
  let release!: () => void;
  tail = new Promise<void>((resolve) => (release = resolve));
  if (jobsInLine > 0) job.status?.(translateText('Waiting for the other .dvx operation to finish...'));
  jobsInLine++;
  let started = false;
  try {
    await waitForTurn(predecessor, job);
    started = true;
    if (job.cancelled()) throw new CancelError();
    return await body();
  } finally {
    jobsInLine--;
    // A job that gave up while waiting must not let the ones behind it overtake those before it.
    if (started) release();
    else void predecessor.then(release);
  }
}

// Runs one archive job in its turn and adds its outcome to the result: each item the core skipped is
// a problem, a cancel marks the result, any other failure is one problem. True when the work succeeded.
export async function runQueuedInto(result: OpResult, job: QueuedJob, work: () => Promise<string[]>, prefix = ''): Promise<boolean> {
  try {
    const warnings = await runDvxExclusive(job, work);
    result.errors.push(...warnings.map((warning) => prefix + warning));
    return true;
  } catch (error) {
    recordFailure(result, error, prefix);
    return false;
  }
}
