// The drive picker of a panel (Alt+F1, Alt+F2): every drive of the drive list, the home folder on
// the desktop, attaching a real folder in a browser. A panel remembers its folder on each drive.

import {
  allMounts, attachFolder, canAttachFolders, forgetMount, homeLocation, mountLabel, openMount, openMountById, refreshMounts,
  type Mount,
} from '../fs/mounts';
import { isDesktop } from '../fs/core_calls';
import type { PanelView } from './panel_view';
import { drivePlaceText } from './place_text';
import { pickList, type PickItem } from '../ui/picker';
import { translateText } from '../ui/translate';

// Texts that no Mount id can equal.
const HOME = '\u0000home';
const ATTACH = '\u0000attach';
const NOTHING = '\u0000none';

const driveKindHints: Readonly<Record<string, string>> = {
  fixed: 'local disk',
  removable: 'removable drive',
  network: 'network drive',
  cdrom: 'CD / DVD',
  ram: 'RAM disk',
  root: 'system root  /',
  volume: 'volume',
};

function hintOf(mount: Mount): string {
  if (mount.kind === 'sandbox') return translateText('private browser storage');
  if (mount.kind === 'local') return translateText('attached folder  (Del = forget)');
  return translateText(driveKindHints[mount.type ?? ''] ?? 'drive');
}

function driveItems(): PickItem<string>[] {
  const items = allMounts().map((m) => ({ label: mountLabel(m), hint: hintOf(m), value: m.id }));
  const home = homeLocation();
  if (isDesktop()) {
    if (home) {
      const letter = home.mountId.slice('drv-'.length);
      const drive = { id: home.mountId, label: letter + ':', native: true as const };
      items.push({ label: translateText('Home folder'), hint: drivePlaceText(drive, '/' + home.path.join('/')), value: HOME });
    }
  } else if (canAttachFolders()) {
    items.push({ label: translateText('Open local folder...'), hint: translateText('grant access to a real folder on this computer'), value: ATTACH });
  } else {
    items.push({ label: translateText('Local folders unavailable'), hint: translateText('use Chrome, Edge, Brave or Opera for real folder access'), value: NOTHING });
  }
  return items;
}

export class DrivePicker {
  // The folder a panel showed on each drive when the picker or the command line took it elsewhere,
  // by Mount id.
  private readonly lastPath = new Map<string, string[]>();

  remember(mountId: string, path: readonly string[]): void {
    this.lastPath.set(mountId, [...path]);
  }

  remembered(mountId: string): string[] | undefined {
    const path = this.lastPath.get(mountId);
    return path && [...path];
  }

  // `activate` makes the panel the active one once a drive is chosen. The picker opens at once with
  // the drives known so far and takes the fresh list when the core has it: asking the system may take
  // its time (a disk waking up), and a key pressed meanwhile must not wait for it.
  async pick(panel: PanelView, activate: () => void): Promise<void> {
    const refreshed = refreshMounts().catch(() => null);
    const items = driveItems();
    const firstId = panel.tab.frames[0].vfs.id;
    let open = true;
    const chosen = await pickList(translateText('Drives (Alt+F1 / Alt+F2)'), items, {
      noFilter: true,
      start: Math.max(0, items.findIndex((i) => i.value === firstId)),
      // Delete forgets a folder attached in this browser: where none can be attached, the hint means nothing.
      ...(canAttachFolders() ? { help: translateText('Enter select   Delete forget a local folder') } : {}),
      onOpen: (picker) => void refreshed.then((fresh) => fresh && open && picker.setItems(driveItems(), true)),
      onKey: (event, picker) => {
        if (event.key !== 'Delete') return false;
        const mount = allMounts().find((m) => m.id === picker.current?.value);
        if (mount?.kind === 'local') void forgetMount(mount.id).then(() => picker.setItems(driveItems(), true));
        return true;
      },
    });
    open = false;
    if (chosen === null || chosen === NOTHING) return;
    activate();
    if (chosen === HOME) {
      const home = homeLocation();
      const vfs = home && (await openMountById(home.mountId));
      if (home && vfs) await panel.navigation.goMount(vfs, home.path);
      return;
    }
    if (chosen === ATTACH) {
      const mount = await attachFolder();
      if (mount) await panel.navigation.goMount(await openMount(mount));
      return;
    }
    const mount = allMounts().find((m) => m.id === chosen);
    if (!mount) return;
    const first = panel.tab.frames[0];
    if (first.vfs.id !== mount.id) this.remember(first.vfs.id, first.path);
    const vfs = await openMount(mount);
    const remembered = this.remembered(mount.id);
    await panel.navigation.goMount(vfs, remembered ?? []);
    if (remembered && panel.tab.entries.length === 0) await panel.navigation.goMount(vfs, []);
  }
}
