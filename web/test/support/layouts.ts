// The keys labelled with the letters of the common shortcuts on five keyboard layouts, as browsers deliver
// them: `key` the character the layout types there, `code` the key's place named as on a US keyboard, and
// the virtual key code Chromium reports with them.

export interface LayoutKey {
  key: string;
  code: string;
  virtual: number;
}

export type ShortcutLetter = 'Z' | 'Y' | 'A' | 'S' | 'R' | 'M';

const latin = (letter: string, code: string): LayoutKey => ({ key: letter.toLowerCase(), code, virtual: letter.charCodeAt(0) });
// A layout of another alphabet: the shortcut letter lies where it lies on a US keyboard.
const placed = (typed: string, letter: string): LayoutKey => ({ key: typed, code: `Key${letter}`, virtual: letter.charCodeAt(0) });

export const LAYOUTS: Readonly<Record<string, Readonly<Record<ShortcutLetter, LayoutKey>>>> = {
  US: { Z: latin('Z', 'KeyZ'), Y: latin('Y', 'KeyY'), A: latin('A', 'KeyA'), S: latin('S', 'KeyS'), R: latin('R', 'KeyR'), M: latin('M', 'KeyM') },
  // QWERTZ: Z and Y change places
  German: { Z: latin('Z', 'KeyY'), Y: latin('Y', 'KeyZ'), A: latin('A', 'KeyA'), S: latin('S', 'KeyS'), R: latin('R', 'KeyR'), M: latin('M', 'KeyM') },
  // AZERTY: A and Q, Z and W change places, and M is right of L
  French: { Z: latin('Z', 'KeyW'), Y: latin('Y', 'KeyY'), A: latin('A', 'KeyQ'), S: latin('S', 'KeyS'), R: latin('R', 'KeyR'), M: latin('M', 'Semicolon') },
  Russian: { Z: placed('я', 'Z'), Y: placed('н', 'Y'), A: placed('ф', 'A'), S: placed('ы', 'S'), R: placed('к', 'R'), M: placed('ь', 'M') },
  Greek: { Z: placed('ζ', 'Z'), Y: placed('υ', 'Y'), A: placed('α', 'A'), S: placed('σ', 'S'), R: placed('ρ', 'R'), M: placed('μ', 'M') },
};
