// Calls that may share one request with others (the caller's `batch` hint): the calls queued during one
// turn of the event loop go out together, and each reply reaches its caller as soon as the core sends
// it. Many small calls in flight then cost a few requests instead of one each.

import { fetchBatch } from './batch_fetch';
import { batchBody } from './batch_frames';
import type { InvokeOptions, ShellGlobal } from './bridge_types';
import { channelsOf, deliverToChannel, isRawBody, type Channel } from './channel';
import type { ReplyKind } from './stream_frames';

// A larger batch would wait longer for its first byte than it saves.
const MOST_CALLS = 256;
// Well inside the core's cap on a request's arguments.
const MOST_BYTES = 1 << 20;

interface QueuedCall {
  command: string;
  args: string;
  channels: readonly Channel<unknown>[];
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

function closeChannels(call: QueuedCall): void {
  for (const channel of call.channels) channel.close();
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
    const failAll = (error: unknown) => {
      for (const call of open) {
        closeChannels(call);
        call.reject(error);
      }
      open.clear();
    };
    const sink = {
      message: deliverToChannel,
      reply: (index: number, kind: ReplyKind, value: unknown) => {
        const call = calls[index];
        if (!call || !open.delete(call)) return failAll(new Error('the core sent a malformed reply stream'));
        closeChannels(call);
        if (kind === 'E') call.reject(value);
        else call.resolve(value);
      },
    };
    try {
      await fetchBatch(this.shell.ipc, this.shell.key, batchBody(calls), sink, this.init);
      if (open.size > 0) throw new Error('the core closed the reply stream before answering');
    } catch (error) {
      failAll(error);
    }
  }
}
