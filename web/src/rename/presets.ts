// The preset choice of the multi-rename dialog: load, save and delete named settings, or go back to
// the defaults. It always shows its first option and falls back to it after every choice.

import { createEl } from '../ui/dom';
import { formDialog } from '../ui/form';
import { translateText } from '../ui/translate';
import type { RenameMemory } from './rename_memory';
import { renameDefaults, type RenameSettings } from './settings';

export class PresetChoice {
  readonly el = createEl('select', { cls: 'input mr-presets', attrs: { title: translateText('Load / save settings') } });
  private readonly actions = new Map<string, () => Promise<void>>();

  // `current` reads the dialog's fields, `fill` puts settings into them, `changed` updates the preview.
  constructor(
    private readonly memory: RenameMemory,
    private readonly current: () => RenameSettings,
    private readonly fill: (settings: RenameSettings) => void,
    private readonly changed: () => void,
  ) {
    this.el.addEventListener('change', () => void this.choose());
    this.rebuild();
  }

  private rebuild(): void {
    const presets = this.memory.presets();
    const names = Object.keys(presets).sort((a, b) => a.localeCompare(b));
    this.actions.clear();
    const options: HTMLOptionElement[] = [createEl('option', { text: translateText('Load/save settings...'), attrs: { value: '' } })];
    const add = (label: string, action: () => Promise<void>) => {
      const value = String(this.actions.size + 1);
      this.actions.set(value, action);
      options.push(createEl('option', { text: label, attrs: { value } }));
    };
    for (const name of names) add(translateText('Load "{name}"', { name }), async () => this.fill({ ...renameDefaults, ...presets[name] }));
    add(translateText('Save current settings...'), () => this.save());
    add(translateText('Default settings'), async () => this.fill({ ...renameDefaults }));
    for (const name of names) {
      add(translateText('Delete "{name}"', { name }), async () => {
        this.memory.deletePreset(name);
        this.rebuild();
      });
    }
    this.el.replaceChildren(...options);
    this.el.value = '';
  }

  private async save(): Promise<void> {
    const settings = this.current();
    const answer = await formDialog(translateText('Save settings'), null, [{ name: 'name', label: translateText('Name of these settings:'), type: 'text', value: '' }]);
    const name = answer ? String(answer.name).trim() : '';
    if (name === '') return;
    this.memory.savePreset(name, settings);
    this.rebuild();
  }

  private async choose(): Promise<void> {
    const action = this.actions.get(this.el.value);
    this.el.value = '';
    if (!action) return;
    await action();
    this.el.value = '';
    this.changed();
  }
}
