// The check every new name of a file or folder passes before anything is written under it.

// null when the name can be used, else the problem's English text (a key of the translation table).
export function validName(name: string): string | null {
  if (name === '' || name === '.' || name === '..') return 'Invalid name.';
  if (/[/\\\0]/.test(name)) return 'Names cannot contain / or \\.';
  return null;
}
