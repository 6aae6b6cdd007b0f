// What zipinfo lists of a zip, for the tests that check what the page wrote.
import { execFileSync } from 'node:child_process';

// zipinfo's line for each entry, cut to its mode, its system and its name (bytes as Latin-1).
export function zipinfo(zip: string): string[] {
  return execFileSync('zipinfo', [zip], { encoding: 'latin1' })
    .split('\n')
    .slice(2, -2)
    .map((line) => line.split(/ +/))
    .map((fields) => `${fields[0]} ${fields[2]} ${fields.slice(8).join(' ')}`);
}
