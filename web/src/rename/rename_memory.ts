// What the multi-rename tool keeps between uses: the last settings, the named presets and the undo
// record of the last run. The undo record is read once when the page loads and kept here beside its
// setting, so it outlives the dialog.

import type { Settings } from '../ui/settings';
import { withDefaults, type RenamePair, type RenameSettings } from './settings';

export interface UndoRecord {
  location: string;
  pairs: RenamePair[];
}

function isUndoRecord(value: unknown): value is UndoRecord {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Partial<UndoRecord>;
  return typeof record.location === 'string' && Array.isArray(record.pairs) &&
    record.pairs.every((p) => typeof p?.from === 'string' && typeof p?.to === 'string');
}

export class RenameMemory {
  private undoRecord: UndoRecord | null;

  constructor(private readonly settings: Settings) {
    const stored = settings.get<unknown>('renameUndo', null);
    this.undoRecord = isUndoRecord(stored) ? stored : null;
  }

  lastSettings(): RenameSettings {
    return withDefaults(this.settings.get('renameLast', {}));
  }

  keepLast(settings: RenameSettings): void {
    this.settings.set('renameLast', settings);
  }

  presets(): Record<string, RenameSettings> {
    const stored = this.settings.get<Record<string, unknown>>('renamePresets', {});
    if (typeof stored !== 'object' || stored === null) return {};
    return Object.fromEntries(Object.entries(stored).map(([name, value]) => [name, withDefaults(value)]));
  }

  savePreset(name: string, settings: RenameSettings): void {
    this.settings.set('renamePresets', { ...this.presets(), [name]: settings });
  }

  deletePreset(name: string): void {
    const presets = this.presets();
    delete presets[name];
    this.settings.set('renamePresets', presets);
  }

  get undo(): UndoRecord | null {
    return this.undoRecord;
  }

  set undo(record: UndoRecord | null) {
    this.undoRecord = record;
    this.settings.set('renameUndo', record);
  }
}
