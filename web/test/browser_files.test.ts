// How a write into browser storage that failed is told: the browser's refusal for lack of room, and a file it
// says it cannot read while the storage has no room left for the write, are the storage being full; any other
// failure is passed on as it came.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { writeFailure } from '../src/fs/browser_files';
import { CoreFailure } from '../src/shell/core_failure';

afterEach(() => vi.unstubAllGlobals());

function storageWithRoom(room: number): void {
  vi.stubGlobal('navigator', { storage: { estimate: async () => ({ quota: 100 + room, usage: 100 }) } });
}

describe('a failed write into browser storage', () => {
  it.each([
    ['refused for lack of room', new DOMException('over quota', 'QuotaExceededError'), 1 << 30, 'storageFull'],
    ['of a file the browser cannot read, with no room left for it', new DOMException('unreadable', 'NotReadableError'), 10, 'storageFull'],
    ['of a file the browser cannot read, with room enough', new DOMException('unreadable', 'NotReadableError'), 1 << 30, 'NotReadableError'],
    ['for another reason', new DOMException('gone', 'NotFoundError'), 0, 'NotFoundError'],
  ])('%s', async (_, error, room, told) => {
    storageWithRoom(room);
    const failure = await writeFailure(error, 20 << 20);
    expect(failure instanceof CoreFailure ? failure.kind : (failure as DOMException).name).toBe(told);
    if (!(failure instanceof CoreFailure)) expect(failure).toBe(error);
  });
});
