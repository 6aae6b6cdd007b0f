// Reads the frame size of a WebP file from its bitstream: the RIFF container, then the first chunk,
// lossy ("VP8 "), lossless ("VP8L") or extended ("VP8X"). Throws on anything that is not such a file.

export interface WebpInfo {
  chunk: 'VP8 ' | 'VP8L' | 'VP8X';
  width: number;
  height: number;
}

const ascii = (bytes: Uint8Array, at: number, length: number) => String.fromCharCode(...bytes.subarray(at, at + length));
const u24 = (view: DataView, at: number) => view.getUint16(at, true) | (view.getUint8(at + 2) << 16);

export function readWebp(bytes: Uint8Array): WebpInfo {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 30 || ascii(bytes, 0, 4) !== 'RIFF' || ascii(bytes, 8, 4) !== 'WEBP') throw new Error('no RIFF/WEBP header');
  if (view.getUint32(4, true) !== bytes.length - 8) throw new Error('the RIFF size is not the file size');
  const chunk = ascii(bytes, 12, 4);
  if (20 + view.getUint32(16, true) > bytes.length) throw new Error(`the ${chunk} chunk runs past the end`);
  switch (chunk) {
    case 'VP8 ':
      if (view.getUint8(20) & 1) throw new Error('the VP8 frame is not a key frame');
      if (view.getUint8(23) !== 0x9d || view.getUint8(24) !== 0x01 || view.getUint8(25) !== 0x2a) throw new Error('no VP8 start code');
      return { chunk, width: view.getUint16(26, true) & 0x3fff, height: view.getUint16(28, true) & 0x3fff };
    case 'VP8L': {
      if (view.getUint8(20) !== 0x2f) throw new Error('no VP8L signature');
      const bits = view.getUint32(21, true);
      return { chunk, width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    case 'VP8X':
      return { chunk, width: u24(view, 24) + 1, height: u24(view, 27) + 1 };
    default:
      throw new Error(`unknown first chunk "${chunk}"`);
  }
}
