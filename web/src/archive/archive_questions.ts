// The archive commands' questions: what to do with files that exist already, and an archive's
// password. Neither keeps an answer. And the job an archive's listing runs in while it is opened.

import { buttonBox } from '../ui/boxes';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';
import { MAKING_KEY } from '../fs/dvx_calls';
import type { ListingJob, OverwriteAnswer } from '../fs/dvx_fs';
import type { OpRunner } from '../ops/op_runner';

export function askOverwrite(): Promise<OverwriteAnswer | null> {
  return buttonBox<OverwriteAnswer | null>(
    translateText('Existing files'),
    translateText('What should happen to files that already exist in the destination?'),
    [
      { label: translateText('Keep both (rename)'), value: 'rename', primary: true, key: 'k' },
      { label: translateText('Overwrite'), value: 'overwrite', key: 'o' },
      { label: translateText('Skip'), value: 'skip', key: 's' },
      { label: translateText('Cancel'), value: null },
    ],
  );
}

// `retry` is set once a password was refused, and the question then says so.
export function askPassword(archiveName: string, retry: boolean): Promise<string | null> {
  const label = translateText('Password of "{name}":', { name: archiveName });
  return promptBox(translateText('Password'), retry ? `${translateText('Wrong password, try again.')}\n${label}` : label, '', {
    password: true,
    ok: translateText('Open'),
  });
}

// The listing of an archive being opened, as a job that comes up when it lasts: the key of an encrypted archive
// may take long to make, and a large archive to read. Esc cancels it, as the panel going elsewhere does.
export function listingJob<T>(ops: OpRunner, archiveName: string, work: (job: ListingJob) => Promise<T>): Promise<T> {
  return ops.runOp(
    'Opening',
    (job) =>
      work({
        cancelSignal: job.cancelSignal,
        pauseSignal: job.pauseSignal,
        progress: ({ done, total, phase }) => {
          const file = phase === MAKING_KEY ? translateText('Making the key from the password...') : archiveName;
          job.progress({ file, done: 0, total: 0, bytesDone: done, bytesTotal: total });
        },
      }),
    { bg: true },
  );
}
