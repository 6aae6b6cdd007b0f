// What both transports send with a command: the body, its content type and the shell's headers.

import { isRawBody } from './channel';
import { failureFrom } from './core_failure';
import type { InvokeOptions } from './bridge_types';
import type { StreamedReply } from './stream_frames';

export interface CommandRequest {
  body: BodyInit;
  headers: Record<string, string>;
}

export function commandRequest(key: string, call: number, args: unknown, options: InvokeOptions): CommandRequest {
  const raw = isRawBody(args);
  return {
    body: raw ? (args as Uint8Array<ArrayBuffer> | Blob) : JSON.stringify(args ?? {}),
    headers: {
      ...options.headers,
      'Content-Type': raw ? 'application/octet-stream' : 'application/json',
      'x-qv-key': key,
      'x-qv-call': String(call),
    },
  };
}

// One for every reply: a decoder of its own per reply costs more than the decoding of a short one.
const decoder = new TextDecoder();

// A reply body as the page receives it: bytes for a raw reply, else the JSON value.
export function replyValue(contentType: string | null, body: Uint8Array): unknown {
  if (contentType?.startsWith('application/octet-stream')) return body;
  const text = decoder.decode(body);
  return text === '' ? null : JSON.parse(text);
}

// The error of a call that failed: the core's failure, or the text of a body it did not make.
export function errorValue(body: Uint8Array): Error {
  return failureFrom(decoder.decode(body));
}

// What a call of a reply stream settles with: raw bytes or the JSON value; a failure is thrown.
export function streamedValue(reply: StreamedReply): unknown {
  if (reply.kind === 'E') throw errorValue(reply.body);
  return reply.kind === 'B' ? reply.body : replyValue('application/json', reply.body);
}
