// The loopback server answers a command with one stream: channel messages as frames, then the reply.
//   'M', channel id (u32 LE), length (u32 LE), JSON text    a channel message
//   'J' | 'B' | 'E', then the rest of the stream           the reply: JSON, raw bytes, or error text

export type ReplyKind = 'J' | 'B' | 'E';

export interface StreamedReply {
  kind: ReplyKind;
  body: Uint8Array;
}

const MESSAGE = 0x4d;
const REPLY_KINDS = new Set([0x4a, 0x42, 0x45]);

// Collects bytes and hands out complete frames; a chunk may end anywhere inside a frame.
export class FrameReader {
  private buffer: Uint8Array = new Uint8Array(0);
  private reply: { kind: ReplyKind; parts: Uint8Array[] } | null = null;

  constructor(private readonly onMessage: (channel: number, message: unknown) => void) {}

  push(chunk: Uint8Array): void {
    if (this.reply) {
      this.reply.parts.push(chunk);
      return;
    }
    this.buffer = concat([this.buffer, chunk]);
    this.consume();
  }

  finish(): StreamedReply {
    if (!this.reply) throw new Error('the core closed the reply stream before answering');
    return { kind: this.reply.kind, body: concat(this.reply.parts) };
  }

  private consume(): void {
    let at = 0;
    const view = new DataView(this.buffer.buffer, this.buffer.byteOffset, this.buffer.byteLength);
    while (at < this.buffer.length) {
      const type = this.buffer[at]!;
      if (REPLY_KINDS.has(type)) {
        this.reply = { kind: String.fromCharCode(type) as ReplyKind, parts: [this.buffer.slice(at + 1)] };
        this.buffer = new Uint8Array(0);
        return;
      }
      if (type !== MESSAGE) throw new Error('the core sent a malformed reply stream');
      if (this.buffer.length - at < 9) break;
      const channel = view.getUint32(at + 1, true);
      const length = view.getUint32(at + 5, true);
      if (this.buffer.length - at - 9 < length) break;
      const text = new TextDecoder().decode(this.buffer.subarray(at + 9, at + 9 + length));
      at += 9 + length;
      this.onMessage(channel, JSON.parse(text));
    }
    this.buffer = this.buffer.slice(at);
  }
}

function concat(parts: Uint8Array[]): Uint8Array {
  const total = parts.reduce((n, p) => n + p.length, 0);
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
