// The fonts of the built-in skins, merged into them once: each skin's interface and monospace fonts
// go in front of the base lists, and a display font for the program's name where the skin has one.
// Every family named here is embedded with the page, except the system fonts that follow one (Comic
// Sans MS, Verdana, Rockwell, Courier Prime, Courier New, Segoe UI, Consolas), used where present.

import { baseSkinVars, type Skin } from './skin';

interface SkinFont {
  ui?: readonly string[];
  mono?: readonly string[];
  size?: string;
  css?: string;
}

const MONO_TAIL = "'JetBrains Mono', ui-monospace, monospace";

function brand(font: string, settings: string, dialogTitles = false): string {
  const rule = `.brand { font-family: '${font}', var(--font-ui); ${settings} }`;
  return dialogTitles ? `${rule}\n.dlg-title { font-family: '${font}', var(--font-ui); }` : rule;
}

const pixelText =
  ".brand, .dlg-title, .btn, .fn b, .tb-btn { font-family: 'Press Start 2P', var(--font-mono); font-size: 10px; line-height: 1.6; }";

export const skinFonts: Readonly<Record<string, SkinFont>> = {
  rvblack: { ui: ['Segoe UI'], mono: ['Consolas'], size: '15px' },
  harbor: { ui: ['IBM Plex Sans Variable'] },
  daylight: { ui: ['Source Sans 3 Variable'], size: '14.5px' },
  nord: { ui: ['Nunito Sans Variable'] },
  dracula: { ui: ['Fira Sans'] },
  solarized: { ui: ['Source Sans 3 Variable'], size: '14.5px' },
  classic: { ui: ['IBM Plex Mono'], mono: ['IBM Plex Mono'], size: '13px' },
  terminal: { ui: ['Share Tech Mono'], mono: ['Share Tech Mono'] },
  matrix: { ui: ['Share Tech Mono'], mono: ['Share Tech Mono'] },
  linux: { ui: ['Ubuntu Mono'], mono: ['Ubuntu Mono'], size: '15.5px' },
  cartoon: { ui: ['Comic Neue', 'Comic Sans MS'], size: '15.5px' },
  highvis: { ui: ['Atkinson Hyperlegible', 'Verdana'], size: '19px' },
  western: { ui: ['Roboto Slab Variable', 'Rockwell'], mono: ['Courier Prime', 'Courier New'], size: '14.5px' },
  aquamarine: { ui: ['Nunito Variable'] },
  mars: { ui: ['Exo 2 Variable'] },
  chocolate: { ui: ['Alegreya Sans'], size: '15px' },
  tropical: { ui: ['Poppins'] },
  rainy: { ui: ['Work Sans Variable'] },
  france: { ui: ['Montserrat Variable'], size: '13.5px' },
  pizza: { ui: ['Fredoka Variable'], size: '14.5px' },
  rockies: { ui: ['Cabin Variable'] },
  iceland: { ui: ['Manrope Variable'] },
  swamps: { ui: ['Barlow'], size: '14.5px' },
  nude: { ui: ['DM Sans Variable'] },
  sugar: { ui: ['Baloo 2 Variable'], size: '15px' },
  halloween: { ui: ['Rubik Variable'], css: brand('Creepster', 'font-size: 19px; letter-spacing: .04em;') },
  christmas: {
    ui: ['Merriweather Sans Variable'],
    size: '13.5px',
    css: brand('Mountains of Christmas', 'font-size: 20px; font-weight: 700;'),
  },
  easter: { ui: ['Quicksand Variable'], css: 'body { font-weight: 500; }' },
  lightning: { ui: ['Titillium Web'], size: '14.5px', css: brand('Orbitron Variable', 'font-weight: 700; letter-spacing: .1em;') },
  metallic: { ui: ['Saira Variable'] },
  underwater: { ui: ['Lexend Variable'], size: '13.5px' },
  aliens: { ui: ['Space Grotesk Variable'], css: brand('Orbitron Variable', 'font-weight: 700;', true) },
  bloody: { ui: ['Libre Franklin Variable'], size: '13.5px', css: brand('Nosifer', 'font-size: 15px; letter-spacing: .04em;') },
  channel: { ui: ['Jost Variable'], size: '14.5px', css: brand('Playfair Display Variable', 'font-weight: 600;', true) },
  lightblue: { ui: ['Figtree Variable'] },
  sunny: { ui: ['Nunito Variable'] },
  purplerain: { ui: ['Outfit Variable'] },
  rainforest: { ui: ['Signika Variable'] },
  '8bit': { ui: ['VT323'], mono: ['VT323'], size: '19px', css: pixelText },
};

const quoted = (fonts: readonly string[]) => fonts.map((font) => `'${font}'`).join(', ');

export function withFonts(skin: Skin): Skin {
  const font = skinFonts[skin.id];
  if (!font) return skin;
  const vars = { ...skin.vars };
  if (font.ui) vars['font-ui'] = `${quoted(font.ui)}, ${baseSkinVars['font-ui']}`;
  if (font.mono) vars['font-mono'] = `${quoted(font.mono)}, ${MONO_TAIL}`;
  if (font.size) vars['font-size'] = font.size;
  const css = font.css === undefined ? skin.css : skin.css ? `${skin.css}\n${font.css}` : font.css;
  return css === undefined ? { ...skin, vars } : { ...skin, vars, css };
}
