// Rows of the menu "Config" that exist so far: the language and resetting every setting.

import { confirmBox } from '../ui/boxes';
import { languageFlags } from '../ui/flags';
import { currentLanguage, languageList, switchLanguage } from '../ui/languages';
import { pickList } from '../ui/picker';
import { translateText } from '../ui/translate';
import type { CommandRow } from './command';

// Choosing another language stores the panels and reloads the page in it, which comes back as it was.
export const language: CommandRow = {
  id: 'lang', title: 'Language', menu: 'Config', keys: ['Ctrl+Shift+L'],
  run: async (ctx) => {
    const current = currentLanguage();
    const items = languageList.map((l) => ({ label: l.native, hint: l.code === 'en' ? '' : l.name, value: l.code, icon: languageFlags[l.code] }));
    const chosen = await pickList(translateText('Language'), items, {
      noFilter: true,
      start: Math.max(0, languageList.findIndex((l) => l.code === current)),
      help: translateText('Enter selects; Quorvastile restarts in that language.'),
    });
    if (chosen === null || chosen === current) return;
    ctx.panelPlaces.persistForReload(ctx.active);
    switchLanguage(chosen);
  },
};

// The reload that follows starts as a first run: the panels are not stored on the way out.
export const resetAll: CommandRow = {
  id: 'settings.reset', title: 'Reset all settings', menu: 'Config', keys: [],
  run: async (ctx) => {
    const text = translateText('Reset skin, shortcuts, hotlist and remembered folders? Your files are not touched.');
    if (!(await confirmBox(translateText('Reset settings'), text, translateText('Reset'), true))) return;
    ctx.panelPlaces.skipOnUnload();
    ctx.settings.reset();
    location.reload();
  },
};
