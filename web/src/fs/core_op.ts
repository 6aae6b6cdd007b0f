// One long operation of the core, steered by its operation id: the job's cancel signal sends fs_cancel the
// moment it fires, and every pause or resume of the job goes to the core with fs_pause, so the core's work
// holds while the job is paused. The core drops the id's entry when the operation ends.

import { shellBridge } from '../shell/bridge';
import { CancelError } from '../ui/errors';
import { nextOpId } from './core_calls';

// Tells work that runs elsewhere whether its job is paused, and each time that changes.
export interface PauseSignal {
  readonly paused: boolean;
  // Calls `listener` at every change until the answered function is called.
  watch(listener: (paused: boolean) => void): () => void;
}

// What a core operation takes from the job that runs it; without them it runs to its end.
export interface OpSteering {
  cancelSignal?: AbortSignal;
  pauseSignal?: PauseSignal;
}

// Nothing waits for these; a control that fails to arrive changes no outcome.
function sendControl(command: string, args: object): Promise<void> {
  return (shellBridge()?.invoke(command, args, { batch: true }) ?? Promise.resolve()).then(
    () => undefined,
    () => undefined,
  );
}

export async function withCoreOp<T>(steering: OpSteering, work: (op: number) => Promise<T>): Promise<T> {
  const { cancelSignal, pauseSignal } = steering;
  if (cancelSignal?.aborted) throw new CancelError();
  const op = nextOpId();
  // A pause that comes before the operation holds it at its first step.
  if (pauseSignal?.paused) await sendControl('fs_pause', { op, paused: true });
  const stopWatching = pauseSignal?.watch((paused) => void sendControl('fs_pause', { op, paused }));
  const cancel = () => void sendControl('fs_cancel', { op });
  cancelSignal?.addEventListener('abort', cancel, { once: true });
  try {
    return await work(op);
  } finally {
    stopWatching?.();
    cancelSignal?.removeEventListener('abort', cancel);
  }
}
