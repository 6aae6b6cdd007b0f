// Rows of the menu "Help" that exist so far.

import { infoBox } from '../help/about';
import { openUrl } from '../help/open_url';
import { siteUrl } from '../help/site';
import { openGuide } from '../help/guide_window';
import { helpView } from '../help/help_view';
import { messageBox } from '../ui/boxes';
import { errorText } from '../ui/errors';
import { translateText } from '../ui/translate';
import type { CommandRow } from './command';

// Built when it opens, so it shows the keys in use now.
export const help: CommandRow = {
  id: 'help', title: 'Help and shortcuts', menu: 'Help', keys: ['F1'],
  run: (ctx) => messageBox(translateText('Quorvastile help'), helpView.render(ctx.keyBindings)),
};

// Links of the guide open outside the page; one that fails is told and the guide stays open.
export const guide: CommandRow = {
  id: 'guide', title: 'User guide', menu: 'Help', keys: ['Shift+F1'],
  run: (ctx) => openGuide((url) => void openUrl(url).catch((error: unknown) => ctx.toast(errorText(error), 'error'))),
};

export const about: CommandRow = {
  id: 'about', title: 'About Quorvastile', menu: 'Help', keys: [],
  run: (ctx) => infoBox(ctx),
};

// In the table only when the build names a web site.
export const website: CommandRow = {
  id: 'website', title: 'Visit the web site', menu: 'Help', keys: [],
  run: () => openUrl(siteUrl),
};
