// The skins' web fonts as the build embeds them: for each published font package, the weights and
// script subsets taken (a variable package brings its weight axis with every subset it has).

export interface FontPackage {
  pkg: string;
  weights: readonly number[] | 'variable';
  subsets?: readonly string[];
}

const all7 = ['cyrillic-ext', 'cyrillic', 'greek-ext', 'greek', 'vietnamese', 'latin-ext', 'latin'];
const variable = (pkg: string): FontPackage => ({ pkg: '@fontsource-variable/' + pkg, weights: 'variable' });
const fixed = (pkg: string, weights: readonly number[], subsets: readonly string[]): FontPackage => ({
  pkg: '@fontsource/' + pkg,
  weights,
  subsets,
});

export const fontPackages: readonly FontPackage[] = [
  fixed('inter', [300, 400, 500, 600], ['latin', 'latin-ext', 'cyrillic']),
  fixed('jetbrains-mono', [400, 500], ['latin']),
  variable('ibm-plex-sans'),
  variable('source-sans-3'),
  variable('nunito-sans'),
  fixed('fira-sans', [400, 600], all7),
  variable('roboto-slab'),
  variable('nunito'),
  variable('exo-2'),
  fixed('alegreya-sans', [400, 500, 700], all7),
  fixed('poppins', [400, 600], ['devanagari', 'latin-ext', 'latin']),
  variable('work-sans'),
  variable('montserrat'),
  variable('fredoka'),
  variable('cabin'),
  variable('manrope'),
  fixed('barlow', [400, 600], ['vietnamese', 'latin-ext', 'latin']),
  variable('dm-sans'),
  variable('baloo-2'),
  variable('rubik'),
  variable('merriweather-sans'),
  variable('quicksand'),
  fixed('titillium-web', [400, 600], ['latin-ext', 'latin']),
  variable('saira'),
  variable('lexend'),
  variable('space-grotesk'),
  variable('libre-franklin'),
  variable('jost'),
  variable('figtree'),
  variable('outfit'),
  variable('signika'),
  fixed('comic-neue', [400, 700], ['latin']),
  fixed('atkinson-hyperlegible', [400, 700], ['latin-ext', 'latin']),
  fixed('ibm-plex-mono', [400, 600], ['cyrillic-ext', 'cyrillic', 'vietnamese', 'latin-ext', 'latin']),
  fixed('share-tech-mono', [400], ['latin']),
  fixed('ubuntu-mono', [400, 700], ['cyrillic-ext', 'cyrillic', 'greek-ext', 'greek', 'latin-ext', 'latin']),
  fixed('vt323', [400], ['vietnamese', 'latin-ext', 'latin']),
  fixed('press-start-2p', [400], ['cyrillic-ext', 'cyrillic', 'greek', 'latin-ext', 'latin']),
  fixed('rye', [400], ['latin-ext', 'latin']),
  fixed('creepster', [400], ['latin']),
  fixed('mountains-of-christmas', [700], ['latin']),
  variable('orbitron'),
  fixed('nosifer', [400], ['latin-ext', 'latin']),
  variable('playfair-display'),
];

// The style sheets of the packages to import, one per weight and subset (one per variable package).
export function fontSheets(packages: readonly FontPackage[]): string[] {
  return packages.flatMap(({ pkg, weights, subsets = [] }) =>
    weights === 'variable' ? [`${pkg}/wght.css`] : weights.flatMap((w) => subsets.map((s) => `${pkg}/${s}-${w}.css`)),
  );
}
