// The guide's committed pictures are real WebP files of the screenshot size and within the size the
// page can afford to carry; and the reader that says so understands each kind of WebP frame.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { readWebp } from './support/webp';

const IMG_DIR = join(__dirname, '..', 'public', 'guide', 'img');
const WIDTH = 1360;
const HEIGHT = 860;
const MIN_BYTES = 12 * 1024;
const MAX_BYTES = 52 * 1024;

const pictures = readdirSync(IMG_DIR).flatMap((code) => readdirSync(join(IMG_DIR, code)).map((name) => `${code}/${name}`));

// A RIFF/WEBP file whose first chunk is `chunk` with `data`, padded with zeros to `size` data bytes.
function webpFile(chunk: string, data: number[], size = 16): Uint8Array {
  const body = new Uint8Array(size);
  body.set(data);
  const bytes = new Uint8Array(20 + size);
  const view = new DataView(bytes.buffer);
  bytes.set([...'RIFF'].map((c) => c.charCodeAt(0)), 0);
  view.setUint32(4, bytes.length - 8, true);
  bytes.set([...`WEBP${chunk}`].map((c) => c.charCodeAt(0)), 8);
  view.setUint32(16, size, true);
  bytes.set(body, 20);
  return bytes;
}

const le16 = (n: number) => [n & 0xff, n >> 8];
const le24 = (n: number) => [n & 0xff, (n >> 8) & 0xff, n >> 16];
const lossless = (w: number, h: number) => {
  const bits = (w - 1) | ((h - 1) << 14);
  return [0x2f, bits & 0xff, (bits >>> 8) & 0xff, (bits >>> 16) & 0xff, bits >>> 24];
};

describe('the WebP reader', () => {
  it.each([
    ['lossy', webpFile('VP8 ', [0x50, 0, 0, 0x9d, 0x01, 0x2a, ...le16(WIDTH | 0x4000), ...le16(HEIGHT)]), 'VP8 ', WIDTH, HEIGHT],
    ['lossless', webpFile('VP8L', lossless(WIDTH, HEIGHT)), 'VP8L', WIDTH, HEIGHT],
    ['lossless, largest', webpFile('VP8L', lossless(16384, 16384)), 'VP8L', 16384, 16384],
    ['extended', webpFile('VP8X', [0x10, 0, 0, 0, ...le24(WIDTH - 1), ...le24(HEIGHT - 1)]), 'VP8X', WIDTH, HEIGHT],
  ])('reads the size of a %s frame', (_, bytes, chunk, width, height) => {
    expect(readWebp(bytes)).toEqual({ chunk, width, height });
  });

  it.each([
    ['a PNG', Uint8Array.from([0x89, ...'PNG\r\n\x1a\n'].map((c) => (typeof c === 'number' ? c : c.charCodeAt(0))).concat(Array(30).fill(0))), /RIFF/],
    ['a cut file', webpFile('VP8L', lossless(2, 2)).subarray(0, 33), /RIFF size/],
    ['a lossy inter frame', webpFile('VP8 ', [0x51, 0, 0, 0x9d, 0x01, 0x2a]), /key frame/],
    ['a lossy frame without start code', webpFile('VP8 ', [0x50, 0, 0, 0x9d, 0x01, 0x2b]), /start code/],
    ['an unknown chunk', webpFile('ALPH', []), /unknown/],
  ])('refuses %s', (_, bytes, error) => {
    expect(() => readWebp(bytes)).toThrow(error);
  });
});

describe('the guide pictures', () => {
  it('are there', () => {
    expect(pictures.length).toBeGreaterThan(0);
  });

  it.each(pictures)('%s is a WebP picture of the screenshot size, 12 to 52 KB', (picture) => {
    const path = join(IMG_DIR, picture);
    const { width, height } = readWebp(readFileSync(path));
    expect([width, height]).toEqual([WIDTH, HEIGHT]);
    const bytes = statSync(path).size;
    expect(bytes).toBeGreaterThanOrEqual(MIN_BYTES);
    expect(bytes).toBeLessThanOrEqual(MAX_BYTES);
  });
});
