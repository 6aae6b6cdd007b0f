// The command table: every row of every feature, in table order (the order of the menus, the palette,
// the help view and the key map editor). A row comes only with the feature it runs; a new feature
// adds its module here and puts each of its rows at its place in the list.

import { siteUrl } from '../help/site';
import type { CommandRow } from './command';
import * as archive from './archive';
import * as clipboard from './clipboard';
import * as cmdline from './cmdline';
import * as config from './config';
import * as cursor from './cursor';
import * as drives from './drives';
import * as files from './files';
import * as help from './help';
import * as inspect from './inspect';
import * as listing from './listing';
import * as marking from './marking';
import * as menus from './menus';
import * as navigation from './navigation';
import * as panels from './panels';
import * as renaming from './renaming';
import * as skins from './skins';
import * as system from './system';
import * as tabs from './tabs';
import * as transfers from './transfers';
import * as typeAhead from './type_ahead';
import * as viewing from './viewing';
import * as appWindow from './window';
import * as zoom from './zoom';

export const commandTable: readonly CommandRow[] = [
  help.help,
  help.guide,
  panels.refresh,
  viewing.view,
  viewing.edit,
  files.newFile,
  files.copy,
  files.copySame,
  files.move,
  files.rename,
  files.mkdir,
  files.remove,
  files.removePermanently,
  system.openDefault,
  archive.packRow,
  archive.unpackRow,
  renaming.multiRename,
  inspect.props,
  inspect.hash,
  transfers.upload,
  transfers.download,
  clipboard.clipCopy,
  clipboard.clipCut,
  clipboard.clipPaste,
  system.copyPaths,
  marking.toggleAndDown,
  marking.markSpace,
  marking.selectGroup,
  marking.unselectGroup,
  marking.invert,
  marking.selectAll,
  marking.selectFiles,
  marking.selectNone,
  marking.selectSameExt,
  marking.markUp,
  marking.markDown,
  inspect.search,
  navigation.goToPath,
  navigation.hotlist,
  navigation.folderHistory,
  navigation.back,
  navigation.forward,
  navigation.parentFolder,
  navigation.rootFolder,
  navigation.openRow,
  drives.leftDrive,
  drives.rightDrive,
  panels.switchPanel,
  panels.focusLeft,
  panels.focusRight,
  panels.swapPanels,
  panels.mirrorPanel,
  files.folderSizes,
  typeAhead.escape,
  typeAhead.toggleQuick,
  cmdline.commandHistory,
  cmdline.insertName,
  cmdline.pasteText,
  menus.palette,
  system.openTerminal,
  menus.menu,
  cursor.up,
  cursor.down,
  cursor.pageUp,
  cursor.pageDown,
  cursor.home,
  cursor.end,
  listing.sortByName,
  listing.sortByExt,
  listing.sortByDate,
  listing.sortBySize,
  listing.toggleHidden,
  tabs.newTab,
  tabs.closeTab,
  tabs.nextTab,
  tabs.previousTab,
  appWindow.fullscreen,
  skins.chooseSkin,
  config.language,
  skins.toggleTheme,
  zoom.zoomIn,
  zoom.zoomOut,
  zoom.zoomReset,
  archive.formats,
  skins.importSkin,
  skins.exportSkin,
  menus.editKeymap,
  config.resetAll,
  appWindow.quit,
  help.about,
  ...(siteUrl !== '' ? [help.website] : []),
];
