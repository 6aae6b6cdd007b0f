// A local file's own address (file://), as the window gives it to a sound or video player: WebKit's player
// reads no custom scheme. Name bytes that are not UTF-8 reach the page as escape characters (README, "Names
// that are not UTF-8"); here they become those bytes again, so the address names the file on disk.

const FIRST_ESCAPE = 0x10ff80;
const LAST_ESCAPE = 0x10ffff;
const ESCAPE_BASE = 0x10ff00;
const UNRESERVED = /[A-Za-z0-9\-._~/]/;
const encoder = new TextEncoder();

function percent(byte: number): string {
  return '%' + byte.toString(16).toUpperCase().padStart(2, '0');
}

export function fileAddress(absolutePath: string): string {
  let out = 'file://';
  for (const char of absolutePath) {
    const code = char.codePointAt(0)!;
    if (code >= FIRST_ESCAPE && code <= LAST_ESCAPE) out += percent(code - ESCAPE_BASE);
    else if (UNRESERVED.test(char)) out += char;
    else for (const byte of encoder.encode(char)) out += percent(byte);
  }
  return out;
}
