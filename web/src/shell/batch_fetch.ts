// One batch request and the reading of its answer stream: channel messages and decoded replies go to
// the sink in the order the core sent them.

import { BatchFrameReader } from './batch_frames';
import { errorValue, replyValue } from './request';
import type { ReplyKind } from './stream_frames';

export const BATCH_COMMAND = ':batch';
export const BATCH_TYPE = 'application/x-quorvastile-batch';

export interface BatchSink {
  message(channel: number, message: unknown): void;
  // `value`: the JSON value ('J'), the bytes ('B') or the core's error text ('E').
  reply(index: number, kind: ReplyKind, value: unknown): void;
}

function decoded(kind: ReplyKind, body: Uint8Array): unknown {
  if (kind === 'E') return errorValue(body);
  return kind === 'B' ? body : replyValue('application/json', body);
}

// Sends one batch body and feeds its answer to `sink`. Rejects when the core refuses the request or the
// stream is malformed or ends inside a frame.
export async function fetchBatch(ipc: string, key: string, body: string, sink: BatchSink, init: RequestInit): Promise<void> {
  const response = await fetch(ipc + BATCH_COMMAND, {
    ...init,
    method: 'POST',
    body,
    headers: { 'Content-Type': BATCH_TYPE, 'x-qv-key': key },
  });
  if (!response.ok || !response.body) throw new Error(`the core refused the call (${response.status})`);
  const reader = new BatchFrameReader({
    message: (channel, message) => sink.message(channel, message),
    reply: (index, kind, bytes) => sink.reply(index, kind, decoded(kind, bytes)),
  });
  const chunks = response.body.getReader();
  for (;;) {
    const { done, value } = await chunks.read();
    if (done) break;
    reader.push(value);
  }
  if (!reader.complete()) throw new Error('the core closed the reply stream before answering');
}
