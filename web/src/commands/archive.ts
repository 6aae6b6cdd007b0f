// Rows of the archive commands: packing, unpacking, and the list of archive formats.

import { formatsInfo } from '../archive/formats_info';
import { pack } from '../archive/pack';
import { unpack } from '../archive/unpack';
import type { CommandRow } from './command';

export const packRow: CommandRow = {
  id: 'pack', title: 'Pack (zip, .dvx)', menu: 'Files', keys: ['Alt+F5'],
  run: (ctx) => pack(ctx),
};

export const unpackRow: CommandRow = {
  id: 'unpack', title: 'Unpack (zip, .dvx)', menu: 'Files', keys: ['Alt+F9'],
  run: (ctx) => unpack(ctx),
};

export const formats: CommandRow = {
  id: 'formats', title: 'Supported archive formats', menu: 'Config', keys: [],
  run: () => formatsInfo(),
};
