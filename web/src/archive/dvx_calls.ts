// The page's side of the dvx_ commands: the conversion of the core's rejections, the password test,
// the items a job skipped, and the ticks that keep telling a running job that the user cancelled.

import { callFs } from '../fs/core_calls';
import { shellBridge } from '../shell/bridge';
import { CancelError } from '../ui/errors';

const PASSWORD_PREFIX = 'DVX_PASSWORD:';
const EXTRACT_TICK_MS = 150;

// A desktop drive that can hold an archive: the core names it by its drive id.
export interface DesktopDrive {
  readonly native: true;
  readonly drive: string;
}

export function isDesktopDrive<V extends object>(vfs: V): vfs is V & DesktopDrive {
  const candidate = vfs as Partial<DesktopDrive>;
  return candidate.native === true && typeof candidate.drive === 'string';
}

// What dvx_create and dvx_extract answer: null, or the texts of the items they skipped.
export type DvxOutcome = { warnings?: string[] } | null;

export function warningsOf(outcome: DvxOutcome): string[] {
  return outcome?.warnings ?? [];
}

// Archive jobs end a cancel with "Cancelled.", file commands with "Cancelled": both are the user's.
export async function callDvx<T>(command: string, args?: unknown): Promise<T> {
  try {
    return await callFs<T>(command, args);
  } catch (error) {
    if (error instanceof Error && error.message === 'Cancelled.') throw new CancelError();
    throw error;
  }
}

export function isPasswordError(error: unknown): boolean {
  return error instanceof Error && error.message.startsWith(PASSWORD_PREFIX);
}

// Nothing waits for these: a poll or a cancel that fails is simply tried again at the next tick.
export function sendWithoutWaiting<T>(command: string): Promise<T | undefined> {
  return (shellBridge()?.invoke<T>(command) ?? Promise.resolve(undefined)).catch(() => undefined);
}

// Runs the work with a timer beside it. Each tick runs `tick`; the timer stops however the work ends.
export async function withTicks<T>(everyMs: number, tick: () => void, work: () => Promise<T>): Promise<T> {
  const timer = setInterval(tick, everyMs);
  try {
    return await work();
  } finally {
    clearInterval(timer);
  }
}

// The core clears its one cancel flag whenever an archive command starts, so a cancel is sent again at
// every tick for as long as the job runs.
export function cancelTick(cancelled: () => boolean): () => void {
  return () => {
    if (cancelled()) void sendWithoutWaiting('dvx_cancel');
  };
}

// Extraction's ticks: only when there is a cancel test to ask.
export function withExtractCancel<T>(cancelled: (() => boolean) | undefined, work: () => Promise<T>): Promise<T> {
  return cancelled ? withTicks(EXTRACT_TICK_MS, cancelTick(cancelled), work) : work();
}
