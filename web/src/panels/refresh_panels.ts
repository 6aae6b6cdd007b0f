// Listing both panels again after a command: an archive a panel is inside is read again first when another
// program changed it, outer ones before those inside them. The panels are listed side by side and drawn
// together when both listings come soon, so that the page changes (and the window paints) once; a listing
// that takes longer is drawn when it comes.

import type { Vfs } from '../fs/vfs';
import { errorText } from '../ui/errors';
import { sleep } from '../ui/timers';
import type { PanelNavigation } from './panel_navigation';

// Longer than the listings of two local folders take, short beside a drive that answers slowly.
const TOGETHER_MS = 100;

// `togetherMs`: how long a listing that came waits for the others.
export async function refreshPanels(panels: readonly PanelNavigation[], toast: (text: string) => void, togetherMs = TOGETHER_MS): Promise<void> {
  const refreshed = new Map<Vfs, Promise<void>>();
  const refresh = (vfs: Vfs): Promise<void> => {
    let done = refreshed.get(vfs);
    if (!done) refreshed.set(vfs, (done = (vfs.refresh?.() ?? Promise.resolve()).catch((error: unknown) => toast(errorText(error)))));
    return done;
  };
  const listed = panels.map(async (navigation) => {
    for (const { vfs } of navigation.tab.frames) await refresh(vfs);
    return navigation.relist().catch(() => () => {});
  });
  const together = await Promise.race([Promise.all(listed), sleep(togetherMs).then(() => null)]);
  if (together) together.forEach((show) => show());
  else await Promise.all(listed.map(async (show) => (await show)()));
}
