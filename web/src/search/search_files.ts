// Search (Alt+F7): a name pattern and an optional text, searched below the active tab's folder as a
// modal operation; the hits, as many as the core's search answers at most, in a picker whose choice puts the cursor on the hit.

import type { WorkContext } from '../ops/work_context';
import type { SearchHit } from '../fs/vfs';
import { SEARCH_HIT_LIMIT } from '../shell/core_limits';
import { wildcardRegex } from '../fs/names';
import { messageBox } from '../ui/boxes';
import { formDialog } from '../ui/form';
import { pickList } from '../ui/picker';
import { pluralText, translateText } from '../ui/translate';
import { searchTree } from './search_tree';

export async function searchFiles(ctx: WorkContext, hitLimit = SEARCH_HIT_LIMIT): Promise<void> {
  const panel = ctx.active;
  const { vfs, path } = panel.tab.frame;
  const values = await formDialog(
    translateText('Search (Alt+F7)'),
    translateText('Search in {loc} and below', { loc: panel.describeLoc() }),
    [
      { name: 'pat', label: translateText('File name (wildcards: * ?  separate with ;):'), type: 'text', value: '*' },
      { name: 'txt', label: translateText('Containing text (optional, text files up to 8 MB):'), type: 'text', value: '' },
    ],
    { ok: translateText('Search') },
  );
  if (!values) return;
  const pattern = String(values.pat);
  const names = wildcardRegex(pattern);
  const text = String(values.txt);
  const hits: SearchHit[] = [];
  let folders = 0;
  // A cancel keeps what was found so far.
  await ctx.ops.runOp('Searching', (job) =>
    searchTree(
      vfs,
      [...path],
      (name) => names.test(name),
      text === '' ? null : text,
      {
        cancelled: () => job.cancelled(),
        onDir: (dir, found = hits.length) => {
          folders++;
          job.progress({ file: '/' + dir.join('/'), done: found, total: found, bytesDone: 0, bytesTotal: 0 });
        },
        onHit: (hitPath, isDir) => {
          if (hits.length < hitLimit) hits.push({ path: hitPath, isDir });
        },
      },
      pattern,
    ),
  );
  if (hits.length === 0) {
    await messageBox(translateText('Search'), pluralText('Nothing found ({n} folder searched).', 'Nothing found ({n} folders searched).', folders));
    return;
  }
  // paths from the file system's root, as the progress line shows them
  const items = hits.map((hit) => ({ label: '/' + hit.path.join('/') + (hit.isDir ? '/' : ''), value: hit }));
  const title = pluralText('{n} result - Enter jumps to it', '{n} results - Enter jumps to it', hits.length);
  const chosen = await pickList(title, items, { placeholder: translateText('Filter results...') });
  // A folder is shown in its parent, not entered.
  if (chosen) await panel.navigation.goInCurrent(chosen.path.slice(0, -1), chosen.path[chosen.path.length - 1]);
}
