// Calls that may share one request with others (the caller's `batch` hint): the calls queued during one
// turn of the event loop go out together, and each reply reaches its caller as soon as the core sends
// it. Many small calls in flight then cost a few requests instead of one each.

import { batchBody, BatchFrameReader } from './batch_frames';
import type { InvokeOptions, ShellGlobal } from './bridge_types';
import { channelsOf, deliverToChannel, isRawBody, type Channel } from './channel';
import { coreFailure } from './core_failure';
import { errorValue, replyValue } from './request';
import type { ReplyKind } from './stream_frames';

// A larger batch would wait longer for its first byte than it saves; up to this, fewer and larger
// requests cost the core and the browser less per call.
const MOST_CALLS = 1024;
// Well inside the core's cap on a request's arguments.
const MOST_BYTES = 1 << 20;
export const BATCH_COMMAND = ':batch';
export const BATCH_TYPE = 'application/x-quorvastile-batch';

interface QueuedCall {
  command: string;
  args: string;
  channels: readonly Channel<unknown>[];
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

function settle(call: QueuedCall, kind: ReplyKind, body: Uint8Array): void {
  for (const channel of call.channels) channel.close();
  if (kind === 'E') call.reject(errorValue(body));
  else call.resolve(kind === 'B' ? body : replyValue('application/json', body));
}

export class CallBatcher {
  private queue: QueuedCall[] = [];
  private queuedBytes = 0;
  private flushTimer: ReturnType<typeof setTimeout> | undefined;

  // `init` is added to every batch's fetch (the HTTP transport's credentials).
  constructor(
    private readonly shell: ShellGlobal,
    private readonly init: RequestInit = {},
  ) {}

  // Whether a call can travel in a batch: the caller allows it, and it has JSON arguments and no headers of
  // its own.
  takes(args: unknown, options: InvokeOptions): boolean {
    return options.batch === true && !isRawBody(args) && options.headers === undefined;
  }

  invoke<T>(command: string, args: unknown): Promise<T> {
    const text = JSON.stringify(args ?? {});
    return new Promise<T>((resolve, reject) => {
      const call = { command, args: text, channels: channelsOf(args), resolve: resolve as (v: unknown) => void, reject };
      if (this.queuedBytes + text.length > MOST_BYTES) this.flush();
      this.queue.push(call);
      this.queuedBytes += text.length + command.length;
      if (this.queue.length >= MOST_CALLS) this.flush();
      else this.flushTimer ??= setTimeout(() => this.flush(), 0);
    });
  }

  private flush(): void {
    clearTimeout(this.flushTimer);
    this.flushTimer = undefined;
    const calls = this.queue;
    this.queue = [];
    this.queuedBytes = 0;
    if (calls.length > 0) void this.send(calls);
  }

  private async send(calls: QueuedCall[]): Promise<void> {
    const open = new Set(calls);
    try {
      const response = await fetch(this.shell.ipc + BATCH_COMMAND, {
        ...this.init,
        method: 'POST',
        body: batchBody(calls),
        headers: { 'Content-Type': BATCH_TYPE, 'x-qv-key': this.shell.key },
      });
      if (!response.ok || !response.body) throw coreFailure('coreRefused', { status: response.status });
      const reader = new BatchFrameReader({
        message: deliverToChannel,
        reply: (index, kind, body) => {
          const call = calls[index];
          if (!call || !open.delete(call)) throw coreFailure('brokenReply');
          settle(call, kind, body);
        },
      });
      const body = response.body.getReader();
      for (;;) {
        const { done, value } = await body.read();
        if (done) break;
        reader.push(value);
      }
      if (open.size > 0 || !reader.complete()) throw coreFailure('cutReply');
    } catch (error) {
      for (const call of open) {
        for (const channel of call.channels) channel.close();
        call.reject(error);
      }
    }
  }
}
