// The directory hotlist: folders the user keeps at hand, in the order they were added, stored in the
// setting `hotlist` after every change.

import type { Settings } from '../ui/settings';

export interface HotlistEntry {
  mount: string; // the Mount id of the drive
  path: string[];
  label: string;
}

function isEntry(value: unknown): value is HotlistEntry {
  const entry = value as Partial<HotlistEntry> | null;
  return (
    typeof entry === 'object' && entry !== null && typeof entry.mount === 'string' && typeof entry.label === 'string' &&
    Array.isArray(entry.path) && entry.path.every((name) => typeof name === 'string')
  );
}

// "C:/home/ann": the drive's label, one colon, then the folder's components.
export function hotlistLabel(driveLabel: string, path: readonly string[]): string {
  return `${driveLabel}${driveLabel.endsWith(':') ? '' : ':'}/${path.join('/')}`;
}

export class Hotlist {
  private list: HotlistEntry[];

  constructor(private readonly settings: Settings) {
    const stored = settings.get<unknown>('hotlist', []);
    this.list = Array.isArray(stored) ? stored.filter(isEntry) : [];
  }

  get entries(): readonly HotlistEntry[] {
    return this.list;
  }

  // false when the folder is in the list already
  add(mount: string, driveLabel: string, path: readonly string[]): boolean {
    const same = (entry: HotlistEntry) => entry.mount === mount && entry.path.length === path.length && entry.path.every((name, i) => name === path[i]);
    if (this.list.some(same)) return false;
    this.list = [...this.list, { mount, path: [...path], label: hotlistLabel(driveLabel, path) }];
    this.store();
    return true;
  }

  remove(entry: HotlistEntry): void {
    this.list = this.list.filter((kept) => kept !== entry);
    this.store();
  }

  private store(): void {
    this.settings.set('hotlist', this.list);
  }
}
