// The core's search reads the same rows (tests/name_patterns_test.cpp), so a name pattern finds the same
// names in the page as in a search on a desktop drive.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { wildcardListRegex, wildcardRegex } from '../src/fs/names';

// pattern as typed, name, whether it matches
const ROWS = JSON.parse(readFileSync(join(__dirname, '..', '..', 'tests', 'data', 'wildcard_names.json'), 'utf8')) as [string, string, boolean][];

describe('name patterns as the core matches them', () => {
  it.each(ROWS)('%j against %j: %s', (typed, name, matches) => {
    expect(wildcardRegex(typed).test(name)).toBe(matches);
  });

  it('patterns already separated keep their blanks and match by the same rule', () => {
    const pattern = wildcardListRegex(['MY *.TXT', '\u0130?']);
    expect(['my notes.txt', 'i\u0307x', 'my.txt'].map((name) => pattern.test(name))).toEqual([true, true, false]);
  });
});
