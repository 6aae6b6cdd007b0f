// A desktop core for tests of the whole application: drives C and D, a home folder with a few
// entries, and listings answered from a fixed tree.

import type { FakeHandler } from './fake_bridge';
import { FakeBridge, listingReply } from './fake_bridge';
import { coreFailure } from '../../src/shell/core_failure';

const entry = (name: string, isDir = false) => ({ name, isDir, size: isDir ? 0 : 10, mtime: 0 });

const tree: Record<string, ReturnType<typeof entry>[]> = {
  '': [entry('home', true)],
  home: [entry('ann', true)],
  'home/ann': [entry('docs', true), entry('a.txt'), entry('b.txt')],
  'home/ann/docs': [entry('d.txt')],
};

export function desktopCore(overrides: Record<string, FakeHandler> = {}): FakeBridge {
  return new FakeBridge({
    fs_info: () => ({
      platform: 'linux', user: 'ann', sep: '/', version: '2.1.0',
      drives: [{ id: 'C', root: '/', label: '', kind: 'fixed' }, { id: 'D', root: '/media/usb', label: 'USB', kind: 'removable' }],
      home: { drive: 'C', path: ['home', 'ann'] },
    }),
    fs_list: (args) => {
      const { drive, path } = args as { drive: string; path: string[] };
      const listing = drive === 'C' ? tree[path.join('/')] : drive === 'D' && path.length === 0 ? [entry('photo.jpg')] : undefined;
      if (!listing) return Promise.reject(coreFailure('notFound'));
      return listingReply(listing);
    },
    ...overrides,
  });
}
