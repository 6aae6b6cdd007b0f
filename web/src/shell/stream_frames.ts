// The loopback server answers a command with one stream: channel messages as frames, then the reply.
//   'M', channel id (u32 LE), length (u32 LE), JSON text    a channel message
//   'J' | 'B' | 'E', then the rest of the stream           the reply: JSON, raw bytes, or error text
//   'S', expected size (u64 LE), then pieces               raw bytes still being read (both transports):
//     'D', length (u32 LE), bytes                            one piece
//     'B'                                                    the end: the pieces were the whole reply
//     'E', then the rest of the stream                       the end: the reading failed, with its error text

import { coreFailure } from './core_failure';

export type ReplyKind = 'J' | 'B' | 'E';

export interface StreamedReply {
  kind: ReplyKind;
  body: Uint8Array;
}

export const MESSAGE = 0x4d;
const STREAM = 0x53;
const PIECE = 0x44;
const BYTES = 0x42;
const ERROR = 0x45;
const REPLY_KINDS = new Set([0x4a, BYTES, ERROR]);
const decoder = new TextDecoder();

// The channel message frame at `at` ('M', channel, length, JSON text), or null while it is incomplete.
export function messageFrame(
  buffer: Uint8Array,
  view: DataView,
  at: number,
): { channel: number; message: unknown; end: number } | null {
  const left = buffer.length - at;
  if (left < 9) return null;
  const length = view.getUint32(at + 5, true);
  if (left - 9 < length) return null;
  const text = decoder.decode(buffer.subarray(at + 9, at + 9 + length));
  return { channel: view.getUint32(at + 1, true), message: JSON.parse(text), end: at + 9 + length };
}

// The pieces of a streamed reply, copied once into one buffer sized from the announced length.
class PieceCollector {
  private bytes: Uint8Array;
  private length = 0;

  constructor(expected: number) {
    this.bytes = new Uint8Array(expected);
  }

  add(piece: Uint8Array): void {
    if (this.length + piece.length > this.bytes.length) {
      // The file grew while it was read.
      const larger = new Uint8Array(Math.max(this.length + piece.length, this.bytes.length * 2));
      larger.set(this.bytes.subarray(0, this.length));
      this.bytes = larger;
    }
    this.bytes.set(piece, this.length);
    this.length += piece.length;
  }

  result(): Uint8Array {
    return this.length === this.bytes.length ? this.bytes : this.bytes.subarray(0, this.length);
  }
}

// Collects bytes and hands out complete frames; a chunk may end anywhere inside a frame.
export class FrameReader {
  private buffer: Uint8Array = new Uint8Array(0);
  private reply: { kind: ReplyKind; parts: Uint8Array[] } | null = null;
  private pieces: PieceCollector | null = null;
  private pieceLeft = 0;

  constructor(private readonly onMessage: (channel: number, message: unknown) => void) {}

  push(chunk: Uint8Array): void {
    if (this.reply) {
      this.reply.parts.push(chunk);
      return;
    }
    // Piece bytes go straight to their place, without passing through the frame buffer.
    const taken = this.takePiece(chunk, 0);
    if (taken === chunk.length) return;
    const rest = chunk.subarray(taken);
    this.buffer = this.buffer.length === 0 ? rest : concat([this.buffer, rest]);
    this.consume();
  }

  finish(): StreamedReply {
    if (!this.reply) throw coreFailure('cutReply');
    if (this.pieces && this.reply.kind === 'B') return { kind: 'B', body: this.pieces.result() };
    return { kind: this.reply.kind, body: concat(this.reply.parts) };
  }

  private takePiece(from: Uint8Array, at: number): number {
    const n = Math.min(this.pieceLeft, from.length - at);
    if (n === 0) return at;
    this.pieces!.add(from.subarray(at, at + n));
    this.pieceLeft -= n;
    return at + n;
  }

  private consume(): void {
    let at = 0;
    const view = new DataView(this.buffer.buffer, this.buffer.byteOffset, this.buffer.byteLength);
    while (at < this.buffer.length) {
      if (this.pieceLeft > 0) {
        at = this.takePiece(this.buffer, at);
        continue;
      }
      const type = this.buffer[at]!;
      if (this.pieces ? type === BYTES || type === ERROR : REPLY_KINDS.has(type)) {
        // A view, not a copy: a large reply that came whole stays where it arrived.
        this.reply = { kind: String.fromCharCode(type) as ReplyKind, parts: [this.buffer.subarray(at + 1)] };
        this.buffer = new Uint8Array(0);
        return;
      }
      const left = this.buffer.length - at;
      if (this.pieces && type === PIECE) {
        if (left < 5) break;
        this.pieceLeft = view.getUint32(at + 1, true);
        at += 5;
      } else if (!this.pieces && type === STREAM) {
        if (left < 9) break;
        this.pieces = new PieceCollector(Number(view.getBigUint64(at + 1, true)));
        at += 9;
      } else if (!this.pieces && type === MESSAGE) {
        const frame = messageFrame(this.buffer, view, at);
        if (!frame) break;
        at = frame.end;
        this.onMessage(frame.channel, frame.message);
      } else {
        throw coreFailure('brokenReply');
      }
    }
    this.buffer = this.buffer.slice(at);
  }
}

// Reads a reply stream to its end.
export async function readFrames(
  body: ReadableStream<Uint8Array>,
  onMessage: (channel: number, message: unknown) => void,
): Promise<StreamedReply> {
  const reader = new FrameReader(onMessage);
  const chunks = body.getReader();
  for (;;) {
    const { done, value } = await chunks.read();
    if (done) return reader.finish();
    reader.push(value);
  }
}

export function concat(parts: Uint8Array[]): Uint8Array {
  if (parts.length === 1) return parts[0]!;
  const total = parts.reduce((n, p) => n + p.length, 0);
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
