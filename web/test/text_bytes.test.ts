// The binary test and the hex dump that the viewer and the editor share.
import { describe, expect, it } from 'vitest';
import { hexDump, looksBinary } from '../src/viewer/text_bytes';

// `length` bytes of "a" with `byte` written at each of the given offsets.
function bytesWith(length: number, byte: number, offsets: Iterable<number>): Uint8Array {
  const bytes = new Uint8Array(length).fill(0x61);
  for (const at of offsets) bytes[at] = byte;
  return bytes;
}

const range = (count: number, step = 1) => Array.from({ length: count }, (_, i) => i * step);

describe('looksBinary', () => {
  it.each([
    ['no bytes', new Uint8Array(0), false],
    ['plain text', new TextEncoder().encode('hello, world\n'), false],
    ['one NUL within the first 8192 bytes', bytesWith(10_000, 0, [8191]), true],
    ['one NUL after the first 8192 bytes', bytesWith(10_000, 0, [8192]), false],
    ['100 counted controls in 1000 bytes', bytesWith(1000, 0x01, range(100, 10)), false],
    ['101 counted controls in 1000 bytes', bytesWith(1000, 0x1f, range(101, 9)), true],
    ['only tabs, line breaks, form feeds and escapes', Uint8Array.from(range(1000).map((i) => [9, 10, 13, 12, 27][i % 5])), false],
    ['bell, backspace and vertical tab', Uint8Array.from(range(1000).map((i) => [7, 8, 11][i % 3])), false],
    ['controls only after the first 8192 bytes', bytesWith(16_384, 0x02, range(8192).map((i) => 8192 + i)), false],
  ])('%s', (_, bytes, binary) => {
    expect(looksBinary(bytes)).toBe(binary);
  });

  it('counts 1 to 6, 14 to 26 and 28 to 31, and no other byte below 32', () => {
    const counted = range(31).map((i) => i + 1).filter((byte) => looksBinary(bytesWith(1000, byte, range(101, 9))));
    expect(counted).toEqual([1, 2, 3, 4, 5, 6, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31]);
  });
});

describe('hexDump', () => {
  it('puts 17 bytes on two lines, the second padded so that its characters line up', () => {
    const lines = hexDump(new TextEncoder().encode('ABCDEFGHIJKLMNOP\n')).split('\n');
    expect(lines).toEqual([
      '00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP',
      '00000010  0a' + ' '.repeat(45) + '  .',
    ]);
    expect(lines[1].lastIndexOf('.')).toBe(lines[0].indexOf('ABC'));
  });

  it('shows bytes outside 32 to 126 as dots', () => {
    expect(hexDump(Uint8Array.of(0x1f, 0x20, 0x7e, 0x7f, 0xff))).toBe('00000000  1f 20 7e 7f ff' + ' '.repeat(33) + '  . ~..');
  });

  it('counts the bytes left out on a last line', () => {
    expect(hexDump(new Uint8Array(40), 32).split('\n').slice(2)).toEqual(['... 8 more bytes not shown']);
  });

  it('dumps 256 KiB of a head read and counts the rest of the head, digit-grouped', () => {
    const head = new Uint8Array(4 * 1024 * 1024 + 1);
    const lines = hexDump(head).split('\n');
    expect(lines).toHaveLength(16_384 + 1);
    expect(lines[16_383].startsWith('0003fff0  00 00')).toBe(true);
    expect(lines[16_384]).toBe('... 3\u00a0932\u00a0161 more bytes not shown');
  });
});
