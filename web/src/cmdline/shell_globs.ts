// Patterns of one path component as /bin/sh matches them against names: "*" any run of characters, "?" one
// character, "[...]" one of a set ("!" or "^" first negates it; ranges and classes such as [:upper:]), each in
// its own letter case; a backslash makes the next character plain. A name starting with "." is matched only
// by a pattern that starts with one.

export interface NameGlob {
  test(name: string): boolean;
}

const CLASSES: Readonly<Record<string, string>> = {
  alpha: '\\p{L}',
  digit: '0-9',
  alnum: '\\p{L}\\p{Nd}',
  upper: '\\p{Lu}',
  lower: '\\p{Ll}',
  space: '\\s',
  blank: ' \\t',
  punct: '\\p{P}\\p{S}',
  xdigit: '0-9A-Fa-f',
  cntrl: '\\p{Cc}',
  graph: '\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}',
  print: '\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Zs}',
};

function regexChar(c: string): string {
  return `\\u{${c.codePointAt(0)!.toString(16)}}`;
}

interface Bracket {
  regex: string;
  // index after the closing "]"
  end: number;
}

// A set starting at chars[at] (just after "["), or null when no "]" closes it: then "[" is a plain character.
function readBracket(chars: readonly string[], at: number): Bracket | null {
  let i = at;
  const negated = chars[i] === '!' || chars[i] === '^';
  if (negated) i++;
  const members: string[] = [];
  let first = true;
  while (i < chars.length) {
    let c = chars[i];
    if (c === ']' && !first) {
      return { regex: `[${negated ? '^' : ''}${members.join('')}]`, end: i + 1 };
    }
    first = false;
    if (c === '[' && chars[i + 1] === ':') {
      const close = chars.indexOf(':', i + 2);
      const name = close > 0 && chars[close + 1] === ']' ? chars.slice(i + 2, close).join('') : null;
      if (name !== null && CLASSES[name] !== undefined) {
        members.push(CLASSES[name]);
        i = close + 2;
        continue;
      }
    }
    if (c === '\\' && i + 1 < chars.length) c = chars[++i];
    i++;
    let high: string | null = null;
    if (chars[i] === '-' && i + 1 < chars.length && chars[i + 1] !== ']') {
      high = chars[i + 1] === '\\' && i + 2 < chars.length ? chars[i + 2] : chars[i + 1];
      i += chars[i + 1] === '\\' ? 3 : 2;
    }
    if (high === null) members.push(regexChar(c));
    else if (high.codePointAt(0)! >= c.codePointAt(0)!) members.push(`${regexChar(c)}-${regexChar(high)}`);
  }
  return null;
}

interface Compiled {
  regex: string;
  wild: boolean;
}

function compile(pattern: string): Compiled {
  const chars = [...pattern];
  let regex = '';
  let wild = false;
  for (let i = 0; i < chars.length; ) {
    const c = chars[i++];
    if (c === '*') {
      regex += '.*';
      wild = true;
    } else if (c === '?') {
      regex += '.';
      wild = true;
    } else if (c === '[') {
      const bracket = readBracket(chars, i);
      if (bracket) {
        regex += bracket.regex;
        i = bracket.end;
        wild = true;
      } else {
        regex += regexChar(c);
      }
    } else if (c === '\\' && i < chars.length) {
      regex += regexChar(chars[i++]);
    } else {
      regex += regexChar(c);
    }
  }
  return { regex, wild };
}

// Whether the pattern holds anything that matches more than its own text.
export function isGlob(pattern: string): boolean {
  return compile(pattern).wild;
}

export function nameGlob(pattern: string): NameGlob {
  const regex = new RegExp(`^${compile(pattern).regex}$`, 'su');
  const dotted = pattern.startsWith('.') || pattern.startsWith('\\.');
  return { test: (name) => (dotted || !name.startsWith('.')) && regex.test(name) };
}
