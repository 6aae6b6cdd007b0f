// The about box: name, version, what the program is and what it is built with.

import { getFsInfo } from '../fs/core_calls';
import { showDialog } from '../ui/dialog';
import { createEl } from '../ui/dom';
import { translateText } from '../ui/translate';

// Browser mode has no core to ask.
const PAGE_VERSION = '2.1';

export async function infoBox(): Promise<void> {
  const version = getFsInfo()?.version ?? PAGE_VERSION;
  const body = createEl(
    'div',
    { cls: 'about' },
    createEl('img', { cls: 'about-icon', attrs: { src: './icon.svg', alt: '', width: '72', height: '72' } }),
    createEl('div', { cls: 'about-name', text: 'Quorvastile' }),
    createEl('div', { cls: 'about-version', text: translateText('Version {v}', { v: version }) }),
    createEl('p', { cls: 'about-line', text: translateText('A keyboard-first two-panel file manager.') }),
    createEl('p', {
      cls: 'about-line dim',
      text: translateText('Built with a C++ core, WebKitGTK and a TypeScript page; runs on Linux and in the browser.'),
    }),
  );
  await showDialog(translateText('About Quorvastile'), body, {
    cls: 'about-dlg',
    buttons: [{ label: translateText('Close'), value: true, primary: true }],
  });
}
