// Bundled by the multi-rename benchmark and added to a blank page: the tool's planning, and its dialog over
// a folder given as a list of entries (settings kept in memory, renames refused: the bench only types).
import { openMultiRename } from '../web/src/rename/multi_rename_dialog';
import { RenameMemory } from '../web/src/rename/rename_memory';
import type { RenameEntry } from '../web/src/rename/settings';
import type { SettingKey, Settings } from '../web/src/ui/settings';

export { planRenames } from '../web/src/rename/plan';

class MemorySettings implements Settings {
  private readonly values = new Map<SettingKey, unknown>();

  get<T>(key: SettingKey, fallback: T): T | null {
    return this.values.has(key) ? (this.values.get(key) as T) : fallback;
  }

  set(key: SettingKey, value: unknown): void {
    this.values.set(key, value);
  }

  reset(): void {
    this.values.clear();
  }
}

// Opens the dialog with every entry marked; answers when it closes.
export function openRenameDialog(entries: RenameEntry[], folder: string): Promise<void> {
  return openMultiRename(
    {
      entries,
      rules: 'linux',
      initial: entries.map((entry) => entry.name),
      folder,
      location: `C:/${folder}`,
      reload: async () => entries,
      rename: async () => {
        throw new Error('the bench renames nothing');
      },
    },
    new RenameMemory(new MemorySettings()),
  );
}
