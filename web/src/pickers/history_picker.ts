// The folder history of the active tab (Alt+Down), newest first. Going to a place from it is a new
// step of the history, so the chosen place becomes the newest entry.

import type { WorkContext } from '../ops/work_context';
import { cloneFrames } from '../panels/panel_tab';
import { pickList } from '../ui/picker';
import { translateText } from '../ui/translate';
import { frameLabel } from './frame_label';

export async function historyPicker(ctx: WorkContext): Promise<void> {
  const panel = ctx.active;
  const places = panel.tab.hist;
  if (places.length === 0) {
    ctx.toast(translateText('No history yet.'));
    return;
  }
  const items = places.map((frames, index) => ({ label: frameLabel(frames), value: index })).reverse();
  const chosen = await pickList(translateText('History'), items, { placeholder: translateText('Filter history...') });
  if (chosen !== null) await panel.navigation.goFrames(cloneFrames(places[chosen]));
}
