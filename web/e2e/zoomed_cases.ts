// What the zoomed layout tests share, in a browser and in the window: the home folder the panels show, and
// the skins, languages and zoom factors at which each panel must show four whole rows with readable names.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { tempHome } from './support';

export const LEAST_ROWS = 4;

export const ZOOMED_FACTORS = [1.5, 2, 3];

// The default skin, and High Visibility, whose large text and tall rows leave the fewest rows.
export const ZOOMED_SKINS = ['talvern', 'highvis'];

// English, and the languages whose longer menu names took the top bar to a second line at 300 %.
export const ZOOMED_LANGUAGES = ['en', 'fr', 'es', 'ru', 'pt', 'id'];

// Names that differ only after their second character, and enough entries to fill the rows in sight.
export function zoomedHome(): string {
  const home = tempHome();
  for (const folder of ['Desktop', 'Documents', 'Downloads', 'Music', 'Pictures', 'Projects', 'Videos']) mkdirSync(join(home, folder));
  writeFileSync(join(home, 'holiday-photos-2026.zip'), 'x'.repeat(3000));
  return home;
}
