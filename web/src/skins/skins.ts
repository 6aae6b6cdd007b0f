// The skins the user can choose: the built-ins and the imported ones (setting "customSkins"), and the
// current one (setting "skin"). Listeners hear every change of the current skin; a preview in the
// picker only paints and changes nothing here.

import { humanSize } from '../ui/format';
import type { Settings } from '../ui/settings';
import { translateText } from '../ui/translate';
import { builtinSkins, defaultSkin } from './builtin_skins';
import { applySkin } from './paint';
import type { Skin } from './skin';
import { parseSkinFile } from './skin_file';

export class SkinNotKept extends Error {
  constructor(name: string, size: number) {
    super(translateText('The skin "{name}" is too large to keep ({size}).', { name, size: humanSize(size) }));
    this.name = 'SkinNotKept';
  }
}

function isStoredSkin(value: unknown): value is Skin {
  if (typeof value !== 'object' || value === null) return false;
  const skin = value as Partial<Skin>;
  return typeof skin.id === 'string' && typeof skin.vars === 'object' && skin.vars !== null;
}

export class Skins {
  private currentId: string;
  private custom: Skin[];
  private readonly listeners = new Set<(skin: Skin) => void>();

  constructor(private readonly settings: Settings) {
    const stored = settings.get<unknown>('skin', defaultSkin.id);
    this.currentId = typeof stored === 'string' ? stored : defaultSkin.id;
    const list = settings.get<unknown[]>('customSkins', []);
    this.custom = Array.isArray(list) ? list.filter(isStoredSkin) : [];
  }

  allSkins(): Skin[] {
    return [...builtinSkins, ...this.custom];
  }

  // Built-ins are looked up first, so an imported skin with a built-in's id is listed but never chosen.
  find(id: string): Skin {
    return this.allSkins().find((skin) => skin.id === id) ?? defaultSkin;
  }

  currentSkin(): Skin {
    return this.find(this.currentId);
  }

  isCustomSkin(id: string): boolean {
    return this.custom.some((skin) => skin.id === id);
  }

  isCustom(skin: Skin): boolean {
    return this.custom.includes(skin);
  }

  onSkinChange(listener: (skin: Skin) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  setSkin(id: string): void {
    const skin = this.find(id);
    this.currentId = skin.id;
    this.settings.set('skin', skin.id);
    applySkin(skin);
    for (const listener of this.listeners) listener(skin);
  }

  // Throws, storing nothing, when the text is not a skin file, and SkinNotKept when the storage cannot
  // hold it: a skin that is gone after the next start was never imported.
  importSkin(text: string): Skin {
    const skin = parseSkinFile(text, defaultSkin.vars);
    const custom = [...this.custom.filter((s) => s.id !== skin.id), skin];
    if (!this.settings.set('customSkins', custom)) throw new SkinNotKept(skin.name, text.length);
    this.custom = custom;
    return skin;
  }

  removeSkin(id: string): void {
    this.custom = this.custom.filter((skin) => skin.id !== id);
    this.settings.set('customSkins', this.custom);
    if (id === this.currentId) this.setSkin(defaultSkin.id);
  }
}
