// The user-cancel error and the one conversion of any thrown value into the text the user sees.

import { translateText } from './translate';

// Catchers recognise a cancel by its type, never by its text.
export class CancelError extends Error {
  constructor() {
    super('Cancelled');
    this.name = 'CancelError';
  }
}

// Browser storage and file-system errors keep their own name and message; any other message is shown
// translated when it is one of the page's English texts (the core's error texts are among them).
export function errorText(error: unknown): string {
  if (error instanceof DOMException) return `${error.name}: ${error.message}`;
  if (error instanceof Error) return translateText(error.message);
  return translateText(String(error));
}
