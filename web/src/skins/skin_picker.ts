// The skin picker: each highlighted row is painted at once; choosing keeps it, cancelling paints the
// current skin again and stores nothing. Delete removes a highlighted imported skin.

import type { WorkContext } from '../ops/work_context';
import { pickList, type PickItem } from '../ui/picker';
import { translateText } from '../ui/translate';
import { keepPageShown } from './hidden_page';
import { applySkin } from './paint';
import type { Skin } from './skin';
import type { Skins } from './skins';

export interface SkinPickerContext extends WorkContext {
  readonly skins: Skins;
}

function relayoutPanels(ctx: SkinPickerContext): void {
  ctx.left.relayout();
  ctx.right.relayout();
}

// Rows carry the skin itself, so an imported skin that shares a built-in's id still previews as itself.
function skinItems(ctx: SkinPickerContext): PickItem<Skin>[] {
  const darkText = translateText('dark');
  const lightText = translateText('light');
  const customText = translateText(' - custom (Del removes)');
  return ctx.skins.allSkins().map((skin) => ({
    label: skin.name,
    hint: (skin.dark ? darkText : lightText) + (ctx.skins.isCustom(skin) ? customText : ''),
    value: skin,
  }));
}

export async function skinPicker(ctx: SkinPickerContext): Promise<void> {
  const skins = ctx.skins;
  const items = skinItems(ctx);
  const current = skins.currentSkin();
  const chosen = await pickList(translateText('Skins (live preview)'), items, {
    noFilter: true,
    start: Math.max(0, items.findIndex((item) => item.value === current)),
    stayOpen: { ok: translateText('Keep this skin'), cancel: translateText('Cancel') },
    help: translateText(
      'Click or Up/Down to preview. Enter or "Keep this skin" applies it; Esc, Cancel or the cross restores the previous skin. Config > Import skin adds your own.',
    ),
    onHighlight: (item) => {
      applySkin(item.value);
      relayoutPanels(ctx);
    },
    onKey: (event, picker) => {
      if (event.key !== 'Delete') return false;
      const highlighted = picker.current?.value;
      if (highlighted && skins.isCustom(highlighted)) {
        skins.removeSkin(highlighted.id);
        picker.setItems(skinItems(ctx));
      }
      return true;
    },
  });
  // The skin current now: the one from before, unless Delete removed it and the default took its place.
  if (chosen) skins.setSkin(chosen.id);
  else applySkin(skins.currentSkin());
  keepPageShown(skins, (text, kind) => ctx.toast(text, kind));
  relayoutPanels(ctx);
}
