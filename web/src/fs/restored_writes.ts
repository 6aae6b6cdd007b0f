// Writes into a file in place that a crash cut off, which the core put back as they were before (at its start,
// or at a later write into their folders), or did not (the file changed since, or could not be written): the
// failure then says where the old content stays. Also a write in place that went on without crash protection,
// and why. The core tells each once.

import { failureFrom } from '../shell/core_failure';
import { errorText } from '../ui/errors';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import { callFs, isDesktop } from './core_calls';

interface RestoredWrite {
  path: string;
  failure: unknown;
}

// One line per file since the last ask; none outside the desktop app, nor when the core cannot be asked.
export async function restoredWriteLines(): Promise<string[]> {
  if (!isDesktop()) return [];
  const writes = await callFs<RestoredWrite[]>('fs_restored').catch((): RestoredWrite[] => []);
  return writes.map(({ path, failure }) =>
    failure === null
      ? translateText('Put back as it was before a crash: {name}', { name: shownText(path) })
      : `${shownText(path)}: ${errorText(failureFrom(JSON.stringify(failure)))}`,
  );
}
