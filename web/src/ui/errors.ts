// The user-cancel error and the one conversion of any thrown value into the text the user sees.

import { CancelError, CoreFailure } from '../shell/core_failure';
import { failureText } from './failure_texts';
import { translateText } from './translate';

export { CancelError };

// The one test for a cancel, whoever saw it first: the page or the core.
export function isCancel(error: unknown): boolean {
  return error instanceof CancelError;
}

// Browser storage and file-system errors keep their own name and message; the core's failures are shown by
// their kind; any other message (the page's own) is shown translated when it is one of the page's texts.
export function errorText(error: unknown): string {
  if (error instanceof DOMException) return `${error.name}: ${error.message}`;
  if (error instanceof CoreFailure) return failureText(error);
  if (error instanceof Error) return translateText(error.message);
  return translateText(String(error));
}
