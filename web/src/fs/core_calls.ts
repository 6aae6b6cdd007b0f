// The page's side of the fs_ and sys_ commands: the run mode, the cached drive information, operation
// ids and cancel polling. The core's failures reach the callers as the transports make them: a
// CancelError for a cancel, a CoreFailure for every other kind.

import { shellBridge, type InvokeOptions } from '../shell/bridge';
import { coreFailure } from '../shell/core_failure';
import { noteDriveChange } from './drive_changes';

export interface DriveInfo {
  id: string;
  root: string;
  label: string;
  kind: string;
  // the identity of the mount on the letter, which the core checks the page's commands against
  mount: string;
}

export interface FsInfo {
  platform: string;
  drives: DriveInfo[];
  home: { drive: string; path: string[] } | null;
  user: string;
  sep: string;
  version: string;
}

const OP_ID_MODULUS = 2_000_000_000;
const CANCEL_POLL_MS = 100;

let fsInfo: FsInfo | null = null;
// A random start point per page load, so ids of two loads rarely meet in the core's registry.
let opCounter = Math.floor(Math.random() * 1_000_000);

export function isDesktop(): boolean {
  return shellBridge() !== null;
}

function bridge() {
  const found = shellBridge();
  if (!found) throw coreFailure('desktopOnly');
  return found;
}

export function getFsInfo(): FsInfo | null {
  return fsInfo;
}

// Rejects with the shell's rejection unchanged and keeps the previous answer.
export async function loadFsInfo(): Promise<FsInfo> {
  const info = await bridge().invoke<FsInfo>('fs_info');
  fsInfo = info;
  return info;
}

export function nextOpId(): number {
  opCounter = (opCounter + 1) % OP_ID_MODULUS;
  return opCounter;
}

export function setOpCounterForTest(value: number): void {
  opCounter = value;
}

export function newWriteTag(): string {
  return Math.random().toString(36).slice(2, 10) + Date.now().toString(36);
}

// A call that cannot even start (outside the desktop app) fails the same way as one the core refused. A drive
// that changed under the call is announced before the caller hears of it.
export async function callFs<T>(command: string, args?: unknown, options?: InvokeOptions): Promise<T> {
  try {
    return await bridge().invoke<T>(command, args, options);
  } catch (error) {
    noteDriveChange(error, args, options);
    throw error;
  }
}

// Sends fs_cancel for the operation the first time `check` finds the user's cancel, and never again;
// `sent` tells whether it did. The cancels of many copies in flight share one request.
export class CancelSender {
  sent = false;

  constructor(
    private readonly op: number,
    private readonly cancelled: (() => boolean) | undefined,
  ) {}

  readonly check = (): boolean => {
    if (!this.sent && this.cancelled?.()) {
      this.sent = true;
      shellBridge()?.invoke('fs_cancel', { op: this.op }, { batch: true }).catch(() => {});
    }
    return this.sent;
  };
}

// The checks waiting for each job's cancel signal, behind one listener per signal: many small copies
// in flight add no listener each.
const abortChecks = new WeakMap<AbortSignal, Set<() => void>>();

// Runs `check` when the signal fires, until `offCancelSignal`.
export function onCancelSignal(signal: AbortSignal | undefined, check: () => void): void {
  if (!signal) return;
  let checks = abortChecks.get(signal);
  if (!checks) {
    const waiting = new Set<() => void>();
    signal.addEventListener('abort', () => [...waiting].forEach((run) => run()), { once: true });
    abortChecks.set(signal, waiting);
    checks = waiting;
  }
  checks.add(check);
}

export function offCancelSignal(signal: AbortSignal | undefined, check: () => void): void {
  if (signal) abortChecks.get(signal)?.delete(check);
}

// The checks of the calls running now, all polled by one timer every 100 ms: many small copies in
// flight cost no timer each. A check is dropped once it has sent its cancel.
const polledChecks = new Set<() => boolean>();
let pollTimer: ReturnType<typeof setInterval> | undefined;

function pollChecks(): void {
  for (const check of polledChecks) {
    if (check()) polledChecks.delete(check);
  }
  if (polledChecks.size === 0) stopPolling();
}

function stopPolling(): void {
  clearInterval(pollTimer);
  pollTimer = undefined;
}

// Polls `check` every 100 ms until `stopCancelPoll`; one poll per check.
export function startCancelPoll(check: () => boolean): void {
  polledChecks.add(check);
  pollTimer ??= setInterval(pollChecks, CANCEL_POLL_MS);
}

export function stopCancelPoll(check: () => boolean): void {
  polledChecks.delete(check);
  if (polledChecks.size === 0) stopPolling();
}

// Polls for a cancel every 100 ms while the work runs, until the cancel has been sent.
export async function withCancelPoll<T>(op: number, cancelled: (() => boolean) | undefined, work: Promise<T>): Promise<T> {
  if (!cancelled) return work;
  const { check } = new CancelSender(op, cancelled);
  startCancelPoll(check);
  try {
    return await work;
  } finally {
    stopCancelPoll(check);
  }
}
