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

  it('refuses a stream that ends before the reply or holds an unknown frame', () => {
    const early = new FrameReader(() => {});
    early.push(frame(1, 1));
    expect(() => early.finish()).toThrow(/before answering/);
    expect(() => new FrameReader(() => {}).push(new Uint8Array([0x58]))).toThrow(/malformed/);
  });
});
