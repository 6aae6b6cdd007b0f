// The archive commands' questions: what to do with files that exist already, and an archive's
// password. Neither keeps an answer.

import { buttonBox } from '../ui/boxes';
import { promptBox } from '../ui/form';
import { translateText } from '../ui/translate';
import type { OverwriteAnswer } from '../fs/dvx_fs';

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
