// Writes into a file in place that a crash cut off, which the core put back as they were before (at its start,
// or at a later write into their folders), or did not (the file changed since, could not be written, or was
// written without crash protection): the failure then says where the old content stays. Also a write in place
// that went on without crash protection, and why. The core hands out each once, and keeps it, through later
// runs too, until the page says it has shown it.

import { failureFrom } from '../shell/core_failure';
import { errorText } from '../ui/errors';
import { shownText } from '../ui/shown_text';
import { translateText } from '../ui/translate';
import { callFs, isDesktop } from './core_calls';

interface RestoredWrite {
  id: string;
  path: string;
  failure: unknown;
}

export interface RestoredWrites {
  lines: string[];
  // Once the lines are on the screen: the core forgets them then.
  shown(): void;
}

// One line per file since the last ask; none outside the desktop app, nor when the core cannot be asked.
export async function restoredWrites(): Promise<RestoredWrites> {
  const writes = isDesktop() ? await callFs<RestoredWrite[]>('fs_restored').catch((): RestoredWrite[] => []) : [];
  return {
    lines: writes.map(({ path, failure }) =>
      failure === null
        ? translateText('Put back as it was before a crash: {name}', { name: shownText(path) })
        : `${shownText(path)}: ${errorText(failureFrom(JSON.stringify(failure)))}`,
    ),
    shown: () => {
      // Not heard: the core hands them out again at its next start.
      if (writes.length > 0) callFs('fs_restored_shown', { ids: writes.map(({ id }) => id) }).catch(() => {});
    },
  };
}
