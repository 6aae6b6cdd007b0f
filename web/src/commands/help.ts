// Rows of the menu "Help" that exist so far.

import { infoBox } from '../app/about';
import { openUrl, siteUrl } from '../app/site';
import type { CommandRow } from './command';

export const about: CommandRow = {
  id: 'about', title: 'About Quorvastile', menu: 'Help', keys: [],
  run: (ctx) => infoBox(ctx),
};

// In the table only when the build names a web site.
export const website: CommandRow = {
  id: 'website', title: 'Visit the web site', menu: 'Help', keys: [],
  run: () => openUrl(siteUrl),
};
