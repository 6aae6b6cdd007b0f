// What a running process holds in its memory, read through /proc as root can.
import { closeSync, openSync, readFileSync, readSync } from 'node:fs';

// How many times `needle` stands in the readable memory of process `pid`.
export function copiesInMemory(pid: number, needle: Buffer): number {
  const piece = Buffer.alloc(4 << 20);
  let copies = 0;
  const mem = openSync(`/proc/${pid}/mem`, 'r');
  try {
    for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
      const [range, perms, , , , name] = line.split(/\s+/);
      if (!range || !perms?.startsWith('r') || name === '[vvar]' || name === '[vsyscall]') continue;
      const [start, end] = range.split('-').map((hex) => BigInt(`0x${hex}`)) as [bigint, bigint];
      for (let at = start; at < end; ) {
        let got = 0;
        try {
          got = readSync(mem, piece, 0, Number(end - at < BigInt(piece.length) ? end - at : BigInt(piece.length)), at);
        } catch {
          break; // pages the kernel does not let be read
        }
        if (got < needle.length) break;
        const last = at + BigInt(got) >= end;
        // a copy that starts near the end of this piece is counted in the next, which begins there
        const starts = last ? got : got - needle.length + 1;
        const view = piece.subarray(0, got);
        for (let found = view.indexOf(needle); found >= 0 && found < starts; found = view.indexOf(needle, found + 1)) copies++;
        if (last) break;
        at += BigInt(starts);
      }
    }
  } finally {
    closeSync(mem);
  }
  return copies;
}
