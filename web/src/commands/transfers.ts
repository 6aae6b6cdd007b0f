// Rows of browser mode's transfers with the computer: upload into the active panel, download from it.

import { downloadCmd, uploadCmd } from '../transfers/upload_download';
import type { CommandRow } from './command';

export const upload: CommandRow = {
  id: 'upload', title: 'Upload from your computer', menu: 'Files', keys: ['Ctrl+Shift+U'], browserOnly: true,
  run: (ctx) => uploadCmd(ctx),
};

export const download: CommandRow = {
  id: 'download', title: 'Download to your computer', menu: 'Files', keys: ['Ctrl+Shift+E'], browserOnly: true,
  run: (ctx) => downloadCmd(ctx),
};
