import { describe, expect, it } from 'vitest';
import { FrameReader } from '../src/shell/stream_frames';

function frame(channel: number, message: unknown): Uint8Array {
  const text = new TextEncoder().encode(JSON.stringify(message));
  const out = new Uint8Array(9 + text.length);
  const view = new DataView(out.buffer);
  out[0] = 0x4d;
  view.setUint32(1, channel, true);
  view.setUint32(5, text.length, true);
  out.set(text, 9);
  return out;
}

function join(...parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

describe('FrameReader', () => {
  const stream = join(
    frame(7, { dir: 'a/ü', hits: 1 }),
    frame(7, 2),
    frame(9, 'x'),
    new Uint8Array([0x4a]),
    new TextEncoder().encode('[1,{"M":2}]'),
  );

  it.each([1, 2, 5, 9, stream.length])('reads frames split into chunks of %i bytes', (size) => {
    const got: [number, unknown][] = [];
    const reader = new FrameReader((channel, message) => got.push([channel, message]));
    for (let at = 0; at < stream.length; at += size) reader.push(stream.subarray(at, at + size));
    expect(got).toEqual([
      [7, { dir: 'a/ü', hits: 1 }],
      [7, 2],
      [9, 'x'],
    ]);
    const reply = reader.finish();
    expect(reply.kind).toBe('J');
    expect(new TextDecoder().decode(reply.body)).toBe('[1,{"M":2}]');
  });

  it('keeps raw reply bytes as they are, even bytes that look like frame types', () => {
    const reader = new FrameReader(() => {});
    reader.push(new Uint8Array([0x42, 0x4d, 0x00, 0xff]));
    expect(reader.finish()).toEqual({ kind: 'B', body: new Uint8Array([0x4d, 0x00, 0xff]) });
  });

  function streamed(announced: number, pieces: Uint8Array[], end: Uint8Array): Uint8Array {
    const head = new Uint8Array(9);
    head[0] = 0x53;
    new DataView(head.buffer).setBigUint64(1, BigInt(announced), true);
    const framed = pieces.map((piece) => {
      const out = new Uint8Array(5 + piece.length);
      out[0] = 0x44;
      new DataView(out.buffer).setUint32(1, piece.length, true);
      out.set(piece, 5);
      return out;
    });
    return join(frame(3, 'before'), head, ...framed, end);
  }
  const pieces = [0, 1, 2].map((n) => new Uint8Array(700).map((_, i) => (i * 7 + n) & 255));
  const whole = join(...pieces);

  it.each([
    ['exactly as announced', whole.length],
    ['a file that grew while it was read', 1000],
    ['a file that shrank', 5000],
  ])('collects a streamed reply of pieces in any chunking: %s', (_, announced) => {
    const bytes = streamed(announced, pieces, new Uint8Array([0x42]));
    for (const size of [1, 4, 9, 700, bytes.length]) {
      const got: unknown[] = [];
      const reader = new FrameReader((_, message) => got.push(message));
      for (let at = 0; at < bytes.length; at += size) reader.push(bytes.subarray(at, at + size));
      expect(got).toEqual(['before']);
      expect(reader.finish()).toEqual({ kind: 'B', body: whole });
    }
  });

  it('a streamed reply that fails after its pieces, or is cut off, is an error and never a short file', () => {
    const failed = new FrameReader(() => {});
    failed.push(streamed(whole.length, pieces.slice(0, 2), join(new Uint8Array([0x45]), new TextEncoder().encode('"Input/output error"'))));
    const reply = failed.finish();
    expect([reply.kind, new TextDecoder().decode(reply.body)]).toEqual(['E', '"Input/output error"']);

    const full = streamed(whole.length, pieces, new Uint8Array([0x42]));
    for (const cut of [full.length - 1, full.length - 300]) {
      const reader = new FrameReader(() => {});
      reader.push(full.subarray(0, cut));
      expect(() => reader.finish()).toThrow(expect.objectContaining({ kind: 'cutReply' }));
    }
  });

  it('refuses a stream that ends before the reply or holds an unknown frame', () => {
    const early = new FrameReader(() => {});
    early.push(frame(1, 1));
    expect(() => early.finish()).toThrow(expect.objectContaining({ kind: 'cutReply' }));
    expect(() => new FrameReader(() => {}).push(new Uint8Array([0x58]))).toThrow(expect.objectContaining({ kind: 'brokenReply' }));
  });
});
