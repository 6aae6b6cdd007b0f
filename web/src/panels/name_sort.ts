// Many texts put in the name order at once. A big folder would take tens of millions of comparisons, each
// a call from the engine's sort into a comparison function; when every text has a key, the keys are
// written into one byte buffer instead and sorted by a stable radix sort, a few passes over their bytes.
// Texts without a key leave the order to comparisons, pair by pair.

import type { NameOrder } from './name_order';

export interface NameSorted {
  // Indexes of the texts in the name order; equal texts keep their given order.
  order: Uint32Array;
  // Each text's place in the name order; equal texts share one.
  ranks: Uint32Array;
}

interface KeyBytes {
  bytes: Uint8Array;
  starts: Uint32Array;
  ends: Uint32Array;
}

// Below this many texts a range is sorted by insertion.
const SMALL_RANGE = 24;
// One slot for a key that has ended, then one for each byte value.
const SLOTS = 257;

function writeKeys(texts: readonly string[], names: NameOrder): KeyBytes | null {
  let bytes = new Uint8Array(Math.max(256, texts.length * 24));
  const starts = new Uint32Array(texts.length);
  const ends = new Uint32Array(texts.length);
  let at = 0;
  for (let i = 0; i < texts.length; i++) {
    const room = texts[i].length * 3;
    if (at + room > bytes.length) {
      const grown = new Uint8Array(Math.max(bytes.length * 2, at + room));
      grown.set(bytes.subarray(0, at));
      bytes = grown;
    }
    const end = names.keyInto(texts[i], bytes, at);
    if (end < 0) return null;
    starts[i] = at;
    ends[i] = end;
    at = end;
  }
  return { bytes, starts, ends };
}

// The slot of key `k` at byte `depth`.
function slotAt(keys: KeyBytes, k: number, depth: number): number {
  const at = keys.starts[k] + depth;
  return at < keys.ends[k] ? keys.bytes[at] + 1 : 0;
}

// Keys `a` and `b` compared from byte `depth`, a key before any longer one it begins.
function compareFrom(keys: KeyBytes, a: number, b: number, depth: number): number {
  const { bytes, starts, ends } = keys;
  let i = starts[a] + depth;
  let j = starts[b] + depth;
  for (; i < ends[a] && j < ends[b]; i++, j++) if (bytes[i] !== bytes[j]) return bytes[i] - bytes[j];
  return ends[a] - i - (ends[b] - j);
}

function insertionSort(keys: KeyBytes, order: Uint32Array, from: number, to: number, depth: number): void {
  for (let i = from + 1; i < to; i++) {
    const k = order[i];
    let j = i - 1;
    while (j >= from && compareFrom(keys, order[j], k, depth) > 0) {
      order[j + 1] = order[j];
      j--;
    }
    order[j + 1] = k;
  }
}

// Sorts order[from, to), whose keys agree before byte `depth`, by the bytes from there on; a stable
// distribution keeps equal keys in their order.
function radixSort(keys: KeyBytes, order: Uint32Array, scratch: Uint32Array, slots: Int32Array, from: number, to: number, depth: number): void {
  for (;;) {
    if (to - from <= SMALL_RANGE) {
      insertionSort(keys, order, from, to, depth);
      return;
    }
    slots.fill(0);
    for (let i = from; i < to; i++) slots[slotAt(keys, order[i], depth)]++;
    const only = slotAt(keys, order[from], depth);
    if (slots[only] !== to - from) break;
    // one slot holds them all: nothing to move at this byte
    if (only === 0) return;
    depth++;
  }
  let start = from;
  for (let s = 0; s < SLOTS; s++) {
    const count = slots[s];
    slots[s] = start;
    start += count;
  }
  for (let i = from; i < to; i++) scratch[slots[slotAt(keys, order[i], depth)]++] = order[i];
  order.set(scratch.subarray(from, to), from);
  for (let run = from; run < to; ) {
    const slot = slotAt(keys, order[run], depth);
    let end = run + 1;
    while (end < to && slotAt(keys, order[end], depth) === slot) end++;
    if (slot !== 0 && end - run > 1) radixSort(keys, order, scratch, slots, run, end, depth + 1);
    run = end;
  }
}

function ranksOf(order: Uint32Array, differ: (a: number, b: number) => boolean): Uint32Array {
  const ranks = new Uint32Array(order.length);
  let rank = 0;
  for (let place = 1; place < order.length; place++) {
    if (differ(order[place - 1], order[place])) rank++;
    ranks[order[place]] = rank;
  }
  return ranks;
}

export function sortByName(texts: readonly string[], names: NameOrder): NameSorted {
  const keys = writeKeys(texts, names);
  if (keys) {
    const order = new Uint32Array(texts.length);
    for (let i = 0; i < order.length; i++) order[i] = i;
    radixSort(keys, order, new Uint32Array(texts.length), new Int32Array(SLOTS), 0, order.length, 0);
    return { order, ranks: ranksOf(order, (a, b) => compareFrom(keys, a, b, 0) !== 0) };
  }
  const textKeys = texts.map((text) => names.key(text));
  const compare = (a: number, b: number) => names.compareKeyed(texts[a], textKeys[a], texts[b], textKeys[b]);
  const order = Uint32Array.from(texts.map((_, i) => i).sort(compare));
  return { order, ranks: ranksOf(order, (a, b) => compare(a, b) !== 0) };
}
