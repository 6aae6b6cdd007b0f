// The about box: name, version, what the program is, what it is built with, who holds its rights, and
// (when the build names one) a button to the web site.

import { getFsInfo } from '../fs/core_calls';
import type { ToastKind } from '../panels/panel_host';
import { showDialog, type DialogPromise } from '../ui/dialog';
import { createEl } from '../ui/dom';
import { errorText } from '../ui/errors';
import { aboutLines } from '../ui/lang/about_lines';
import { translateText } from '../ui/translate';
import { openUrl } from './open_url';
import { siteHost, siteUrl } from './site';
import { topBarIcons } from '../ui/top_icons';

// Browser mode has no core to ask.
const PAGE_VERSION = '2.1';
const RIGHTS_YEAR = 2026;

export interface AboutHost {
  toast(text: string, kind?: ToastKind): void;
}

function siteButton(host: AboutHost, box: () => DialogPromise<boolean>): HTMLElement {
  const open = () => {
    box().close(null);
    openUrl(siteUrl).catch((error: unknown) => host.toast(errorText(error), 'error'));
  };
  return createEl(
    'button',
    { cls: 'btn primary about-site', attrs: { type: 'button' }, on: { click: open } },
    createEl('span', { cls: 'about-site-icon', html: topBarIcons.earth }),
    createEl('span', { text: translateText('Visit the web site') }),
    createEl('small', { cls: 'about-site-host', text: siteHost(siteUrl) }),
  );
}

export async function infoBox(host: AboutHost): Promise<void> {
  const version = getFsInfo()?.version ?? PAGE_VERSION;
  let box: DialogPromise<boolean> | undefined;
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
    siteUrl !== '' && siteButton(host, () => box!),
  );
  box = showDialog(translateText('About Quorvastile'), body, {
    cls: 'about-dlg',
    buttons: [{ label: translateText('Close'), value: true, primary: true }],
  });
  await box;
}
