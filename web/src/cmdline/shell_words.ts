// Reading a command line into words as /bin/sh reads them: blanks separate words, a backslash takes the next
// character as it is, single quotes keep everything up to the next one, double quotes keep everything but
// an escaped $, `, " or \, quoted parts join the word they touch, and "#" at the start of a word begins a
// comment. What the shell alone can do (lists, pipes, redirections, expansions) is only noticed: such a
// line is the shell's.

export interface ShellWord {
  // the word with its quotes and escapes removed
  text: string;
  // the same as a glob pattern: every character that was quoted or escaped and would mean something to a
  // pattern is preceded by a backslash
  pattern: string;
  // the word starts with an unquoted "~" alone or before a "/": the home folder
  home: boolean;
}

export interface ReadLine {
  words: ShellWord[];
  // the line means more to /bin/sh than a command with its words, or /bin/sh would refuse it
  shellOnly: boolean;
}

const BLANK = /[ \t\n]/;
const OPERATOR = ';&|<>()';
const EXPANSION = '$`';
// The characters that mean something inside a pattern, and so are escaped there when quoted.
const PATTERN_SPECIAL = '*?[]!^-\\';
// Inside double quotes a backslash escapes only these.
const DOUBLE_QUOTE_ESCAPES = '$`"\\';

class WordBuilder {
  text = '';
  pattern = '';
  home = false;
  // an unquoted "~" that may still start a home folder, waiting for what follows it
  private tildeOpen = false;
  started = false;

  literal(c: string): void {
    this.closeTilde(false);
    this.started = true;
    this.text += c;
    this.pattern += PATTERN_SPECIAL.includes(c) ? '\\' + c : c;
  }

  // True when the character leaves the word a user's home folder the built-ins cannot find ("~ann").
  plain(c: string): boolean {
    if (!this.started && c === '~') {
      this.started = true;
      this.tildeOpen = true;
      this.text = this.pattern = '~';
      return false;
    }
    const userHome = this.tildeOpen && c !== '/';
    this.closeTilde(c === '/');
    this.started = true;
    this.text += c;
    this.pattern += c;
    return userHome;
  }

  // A quoted part right after a lone "~" keeps it a name ("~'x'").
  quotedStart(): void {
    this.closeTilde(false);
    this.started = true;
  }

  finish(): ShellWord {
    this.closeTilde(true);
    return { text: this.text, pattern: this.pattern, home: this.home };
  }

  private closeTilde(home: boolean): void {
    if (!this.tildeOpen) return;
    this.tildeOpen = false;
    this.home = home;
  }
}

export function readLine(line: string): ReadLine {
  const words: ShellWord[] = [];
  let word = new WordBuilder();
  let shellOnly = false;
  const chars = [...line];
  const endWord = () => {
    if (word.started) words.push(word.finish());
    word = new WordBuilder();
  };
  let at = 0;
  while (at < chars.length) {
    const c = chars[at++];
    if (BLANK.test(c)) {
      endWord();
    } else if (c === '#' && !word.started) {
      break;
    } else if (OPERATOR.includes(c) || EXPANSION.includes(c)) {
      shellOnly = true;
      word.plain(c);
    } else if (c === '\\') {
      // a backslash that ends the line stays as it is
      word.literal(at < chars.length ? chars[at++] : c);
    } else if (c === "'") {
      word.quotedStart();
      const end = chars.indexOf("'", at);
      if (end < 0) return { words, shellOnly: true };
      for (const q of chars.slice(at, end)) word.literal(q);
      at = end + 1;
    } else if (c === '"') {
      word.quotedStart();
      for (;;) {
        if (at >= chars.length) return { words, shellOnly: true };
        const q = chars[at++];
        if (q === '"') break;
        if (EXPANSION.includes(q)) shellOnly = true;
        if (q === '\\' && at < chars.length && DOUBLE_QUOTE_ESCAPES.includes(chars[at])) word.literal(chars[at++]);
        else word.literal(q);
      }
    } else if (word.plain(c)) {
      shellOnly = true;
    }
  }
  endWord();
  return { words, shellOnly };
}

// A word as a name given in the line: quoted, nothing in it is a pattern.
export function literalWord(text: string): ShellWord {
  return { text, pattern: [...text].map((c) => (PATTERN_SPECIAL.includes(c) ? '\\' + c : c)).join(''), home: false };
}
