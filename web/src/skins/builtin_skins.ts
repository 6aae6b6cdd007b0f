// The 41 built-in skins in picker order, their fonts merged in. The first is the default skin, the
// second the bright default that the theme key switches to.

import { eightBit, cartoon, highvis, western } from './builtin/bold_looks';
import { classic, daylight, dracula, harbor, linux, matrix, nord, rvblack, solarized, terminal } from './builtin/classics';
import { talvern, talvernLight } from './builtin/defaults';
import { aliens, bloody, christmas, easter, halloween, lightning, purplerain, sunny } from './builtin/moods';
import {
  aquamarine, france, iceland, lightblue, mars, rainforest, rainy, rockies, swamps, tropical, underwater,
} from './builtin/places';
import { channel, chocolate, metallic, nude, pizza, sugar } from './builtin/tastes';
import type { Skin } from './skin';
import { withFonts } from './skin_fonts';

export const builtinSkins: readonly Skin[] = [
  talvern, talvernLight, rvblack, harbor, daylight, nord, dracula, solarized, classic, terminal, matrix, linux,
  cartoon, highvis, western, aquamarine, mars, chocolate, tropical, rainy, france, pizza, rockies, iceland, swamps,
  nude, sugar, halloween, christmas, easter, lightning, metallic, underwater, aliens, bloody, channel, lightblue,
  sunny, purplerain, rainforest, eightBit,
].map(withFonts);

export const defaultSkin = builtinSkins[0];
export const brightSkin = builtinSkins[1];
