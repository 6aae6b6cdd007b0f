// Embeds the skins' web fonts from their published packages: the module "virtual:skin-fonts" imports
// each chosen style sheet, and each sheet is trimmed to woff2 (every engine the page runs in reads it)
// and, where a package's one-subset sheet lacks it, given its subset's character range so that a page
// loads only the subsets it draws.

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import type { Plugin } from 'vite';
import { fontPackages, fontSheets } from '../src/skins/font_packages';

const MODULE_ID = 'virtual:skin-fonts';
const RESOLVED_ID = '\0' + MODULE_ID;
const SUBSET_SHEET = /\/@fontsource\/[^/]+\/([a-z0-9-]+)-\d+\.css$/;
const PACKAGE_SHEET = /\/@fontsource(-variable)?\/[^/]+\/[^/]+\.css$/;
const WOFF_FALLBACK = /,\s*url\([^)]*\.woff\)\s*format\('woff'\)/g;

function subsetRange(sheet: string, subset: string): string | undefined {
  const ranges = JSON.parse(readFileSync(join(dirname(sheet), 'unicode.json'), 'utf8')) as Record<string, string>;
  return ranges[subset];
}

function withRange(css: string, range: string): string {
  return css.replace(/(src:[^;]*;)/g, `$1\n  unicode-range: ${range};`);
}

export function skinFonts(): Plugin {
  return {
    name: 'skin-fonts',
    enforce: 'pre',
    resolveId: (id) => (id === MODULE_ID ? RESOLVED_ID : null),
    load: (id) => (id === RESOLVED_ID ? fontSheets(fontPackages).map((sheet) => `import '${sheet}';`).join('\n') : null),
    transform(code, id) {
      const file = id.split('?')[0];
      if (!PACKAGE_SHEET.test(file)) return null;
      let css = code.replace(WOFF_FALLBACK, '');
      const subset = SUBSET_SHEET.exec(file)?.[1];
      const range = subset && !css.includes('unicode-range') ? subsetRange(file, subset) : undefined;
      if (range) css = withRange(css, range);
      return { code: css, map: null };
    },
  };
}
