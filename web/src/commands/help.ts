// Rows of the menu "Help" that exist so far.

import { infoBox } from '../app/about';
import type { CommandRow } from './command';

export const about: CommandRow = {
  id: 'about', title: 'About Quorvastile', menu: 'Help', keys: [],
  run: () => infoBox(),
};
