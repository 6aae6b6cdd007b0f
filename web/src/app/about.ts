// The about box: name, version, what the program is, what it is built with, and who holds its rights.

import { getFsInfo } from '../fs/core_calls';
import { showDialog } from '../ui/dialog';
import { createEl } from '../ui/dom';
import { aboutLines } from '../ui/lang/about_lines';
import { translateText } from '../ui/translate';

// Browser mode has no core to ask.
const PAGE_VERSION = '2.1';
const RIGHTS_YEAR = 2026;

export async function infoBox(): Promise<void> {
  const version = getFsInfo()?.version ?? PAGE_VERSION;
  const body = createEl(
    'div',
    { cls: 'about' },
    createEl('img', { cls: 'about-icon', attrs: { src: './icon.svg', alt: '', width: '72', height: '72' } }),
    createEl('div', { cls: 'about-name', text: 'Quorvastile' }),
    createEl('div', { cls: 'about-version', text: translateText('Version {v}', { v: version }) }),
    createEl('p', { cls: 'about-line', text: translateText(aboutLines.description) }),
    createEl('p', { cls: 'about-line dim', text: translateText(aboutLines.builtWith) }),
    createEl(
      'div',
      { cls: 'about-rights' },
      createEl('div', { text: `\u00a9 ${RIGHTS_YEAR} Talvern` }),
      createEl('div', { cls: 'dim', text: translateText(aboutLines.distributor) }),
    ),
  );
  await showDialog(translateText('About Quorvastile'), body, {
    cls: 'about-dlg',
    buttons: [{ label: translateText('Close'), value: true, primary: true }],
  });
}
