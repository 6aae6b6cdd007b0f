// The order of names in the panels: one collator for the page's language (not the process's locale,
// which would put capitals first under LANG=C), digits compared as numbers, letters without case or
// accents. Names equal for it keep the listing's order.
//
// A collator comparison costs about a microsecond, and sorting a folder of 100,000 names takes millions
// of them. A name of printable ASCII therefore gets a sort key once: a text whose plain comparison
// gives the collator's own answer (each character becomes its rank in the collator's order, each run
// of digits its value), so the sort compares keys natively. Any other name is compared by the collator.
// Every unit of a key lies below 0x100, so a key is also a string of bytes.

import { currentLanguage } from '../ui/languages';

// A key text, or null when only the collator can order the name.
export type NameKey = string | null;

const FIRST_PRINTABLE = 0x20;
const LAST_PRINTABLE = 0x7e;
// Longer digit runs are split by the collator itself; they are left to it.
const LONGEST_DIGIT_RUN = 200;
// Digit values and run lengths are only ever compared with each other (after two equal digit ranks),
// so ranks may share their range.
const RANK_BASE = 0x20;

function isDigit(code: number): boolean {
  return code >= 0x30 && code <= 0x39;
}

// The rank of each printable ASCII character in the collator's order (equal characters share one);
// all digits share the rank of a number.
function characterRanks(collator: Intl.Collator): Uint16Array {
  const singles: string[] = [];
  for (let code = FIRST_PRINTABLE; code <= LAST_PRINTABLE; code++) if (!isDigit(code)) singles.push(String.fromCharCode(code));
  singles.push('0');
  singles.sort(collator.compare);
  const ranks = new Uint16Array(LAST_PRINTABLE + 1);
  let rank = RANK_BASE;
  singles.forEach((c, i) => {
    if (i > 0 && collator.compare(singles[i - 1], c) !== 0) rank++;
    if (c === '0') for (let d = 0x30; d <= 0x39; d++) ranks[d] = rank;
    else ranks[c.charCodeAt(0)] = rank;
  });
  return ranks;
}

export class NameOrder {
  readonly collator: Intl.Collator;
  private readonly ranks: Uint16Array;
  private units = new Uint8Array(256);

  constructor(locale: string) {
    this.collator = new Intl.Collator(locale, { numeric: true, sensitivity: 'base' });
    this.ranks = characterRanks(this.collator);
  }

  compare = (a: string, b: string): number => this.collator.compare(a, b);

  // A digit run becomes its rank, the count of its digits without leading zeros, then those digits:
  // a longer number is the larger one, and "07" equals "7" as it does for the collator.
  key(name: string): NameKey {
    // At most three units a character (a one-digit run), written into one reused buffer.
    if (this.units.length < name.length * 3) this.units = new Uint8Array(name.length * 3);
    const count = this.keyInto(name, this.units, 0);
    return count < 0 ? null : String.fromCharCode.apply(null, this.units.subarray(0, count) as unknown as number[]);
  }

  // Writes the key of `name` into `units` from `at`, which must leave room for three units a character;
  // answers where the key ends, or -1 when only the collator can order the name.
  keyInto(name: string, units: Uint8Array, at: number): number {
    let count = at;
    for (let i = 0; i < name.length; ) {
      const code = name.charCodeAt(i);
      if (code < FIRST_PRINTABLE || code > LAST_PRINTABLE) return -1;
      if (!isDigit(code)) {
        units[count++] = this.ranks[code];
        i++;
        continue;
      }
      let end = i;
      while (end < name.length && isDigit(name.charCodeAt(end))) end++;
      if (end - i > LONGEST_DIGIT_RUN) return -1;
      let start = i;
      while (start < end - 1 && name.charCodeAt(start) === 0x30) start++;
      const significant = name.charCodeAt(start) === 0x30 ? 0 : end - start;
      units[count++] = this.ranks[code];
      units[count++] = significant;
      for (let d = end - significant; d < end; d++) units[count++] = name.charCodeAt(d) - 0x30;
      i = end;
    }
    return count;
  }

  // Two names with their keys.
  compareKeyed(a: string, aKey: NameKey, b: string, bKey: NameKey): number {
    if (aKey === null || bKey === null) return this.collator.compare(a, b);
    return aKey < bKey ? -1 : aKey > bKey ? 1 : 0;
  }
}

let pageOrder: NameOrder | undefined;

// The order for the page's language, made on first use.
export function nameOrder(): NameOrder {
  pageOrder ??= new NameOrder(currentLanguage());
  return pageOrder;
}
