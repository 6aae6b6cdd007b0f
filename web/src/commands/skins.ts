// Rows of the skins: the picker, the switch between the two default skins, importing a skin file and
// exporting the current skin.

import { isDesktop } from '../fs/core_calls';
import { validName } from '../fs/valid_name';
import { focusName } from '../panels/tab_cursor';
import { brightSkin, defaultSkin } from '../skins/builtin_skins';
import { exportFileName, skinFileText } from '../skins/skin_file';
import { keepPageShown } from '../skins/hidden_page';
import type { Skin } from '../skins/skin';
import { skinPicker } from '../skins/skin_picker';
import { SkinNotKept } from '../skins/skins';
import { errorText } from '../ui/errors';
import { download, pickFile } from '../ui/file_transfer';
import { translateText } from '../ui/translate';
import type { CommandRow } from './command';

export const chooseSkin: CommandRow = {
  id: 'skin', title: 'Choose skin', menu: 'Config', keys: ['F10', 'Alt+S'],
  run: (ctx) => skinPicker(ctx),
};

export const toggleTheme: CommandRow = {
  id: 'theme.toggle', title: 'Bright / dark colours', menu: 'Config', keys: ['Ctrl+Shift+B'],
  run: (ctx) => ctx.skins.setSkin(ctx.skins.currentSkin().dark ? brightSkin.id : defaultSkin.id),
};

// A file that is not a skin changes nothing and says why.
export const importSkin: CommandRow = {
  id: 'skin.import', title: 'Import skin (.json)', menu: 'Config', keys: [],
  run: async (ctx) => {
    const [file] = await pickFile('.json,application/json');
    if (!file) return;
    let skin: Skin;
    try {
      skin = ctx.skins.importSkin(await file.text());
    } catch (error) {
      ctx.toast(error instanceof SkinNotKept ? errorText(error) : translateText('Invalid skin file: {err}', { err: errorText(error) }), 'error');
      return;
    }
    ctx.skins.setSkin(skin.id);
    ctx.toast(translateText('Skin "{name}" imported.', { name: skin.name }));
    keepPageShown(ctx.skins, (text, kind) => ctx.toast(text, kind));
  },
};

// On the desktop the file goes into the active panel's folder, replacing one of the same name; in a
// browser it is downloaded.
export const exportSkin: CommandRow = {
  id: 'skin.export', title: 'Export current skin', menu: 'Config', keys: [],
  run: async (ctx) => {
    const skin = ctx.skins.currentSkin();
    const name = exportFileName(skin);
    const problem = validName(name, ctx.active.loc.vfs);
    if (problem) {
      ctx.toast(problem, 'error');
      return;
    }
    const data = new File([skinFileText(skin)], name, { type: 'application/json', lastModified: Date.now() });
    if (!isDesktop()) {
      download(data, name);
      return;
    }
    const panel = ctx.active;
    const { vfs, path } = panel.loc;
    await vfs.write([...path, name], data);
    await vfs.flush?.();
    await ctx.refreshBoth();
    panel.change((tab) => focusName(tab, name));
    ctx.toast(translateText('Skin saved as {name} in {loc}.', { name, loc: panel.describeLoc() }));
  },
};
