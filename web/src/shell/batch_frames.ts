// Several calls in one request, and their answers in one stream.
// The request body, per call: the command name, a line feed, the JSON arguments, a line feed (JSON text
// as JSON.stringify writes it holds no line feed).
// The answer stream, in the order the core sent them:
//   'M', channel id (u32 LE), length (u32 LE), JSON text              a channel message
//   'R', call index (u32 LE), 'J' | 'B' | 'E', length (u32 LE), body   the reply of the call at that index

import { coreFailure } from './core_failure';
import { concat, MESSAGE, messageFrame, type ReplyKind } from './stream_frames';

export interface BatchCallText {
  command: string;
  args: string; // JSON text
}

const REPLY = 0x52;
const REPLY_KINDS = new Set([0x4a, 0x42, 0x45]);

// Text, which the browser sends more cheaply than bytes.
export function batchBody(calls: readonly BatchCallText[]): string {
  return calls.map((call) => `${call.command}\n${call.args}\n`).join('');
}

export interface BatchFrameHandlers {
  message(channel: number, message: unknown): void;
  reply(index: number, kind: ReplyKind, body: Uint8Array): void;
}

// Collects bytes and hands out complete frames; a chunk may end anywhere inside a frame.
export class BatchFrameReader {
  private buffer: Uint8Array = new Uint8Array(0);

  constructor(private readonly handlers: BatchFrameHandlers) {}

  push(chunk: Uint8Array): void {
    // Most chunks end between frames and need no joining.
    this.buffer = this.buffer.length === 0 ? chunk : concat([this.buffer, chunk]);
    this.consume();
  }

  // Whether the stream ended between frames.
  complete(): boolean {
    return this.buffer.length === 0;
  }

  private consume(): void {
    const view = new DataView(this.buffer.buffer, this.buffer.byteOffset, this.buffer.byteLength);
    let at = 0;
    for (;;) {
      const left = this.buffer.length - at;
      const type = this.buffer[at];
      if (type === MESSAGE) {
        const frame = messageFrame(this.buffer, view, at);
        if (!frame) break;
        at = frame.end;
        this.handlers.message(frame.channel, frame.message);
      } else if (type === REPLY) {
        if (left < 10 || left - 10 < view.getUint32(at + 6, true)) break;
        const kind = this.buffer[at + 5]!;
        if (!REPLY_KINDS.has(kind)) throw coreFailure('brokenReply');
        const length = view.getUint32(at + 6, true);
        const body = this.buffer.slice(at + 10, at + 10 + length);
        const index = view.getUint32(at + 1, true);
        at += 10 + length;
        this.handlers.reply(index, String.fromCharCode(kind) as ReplyKind, body);
      } else if (type === undefined) {
        break;
      } else {
        throw coreFailure('brokenReply');
      }
    }
    this.buffer = this.buffer.subarray(at);
  }
}
