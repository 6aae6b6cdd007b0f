// What a skin is: a named set of style variables for the page's root element and an optional extra
// style text. Variable names are written without their two leading hyphens, except in imported skins,
// which may use either form.

export type SkinVars = Record<string, string>;

export interface Skin {
  id: string;
  name: string; // shown as it is, never translated
  dark: boolean;
  vars: SkinVars;
  css?: string;
}

// The variables every built-in skin designs for itself; the others fall back to the base metrics or to
// the style sheet's own choice.
export const alwaysVars = [
  'bg', 'bg-alt', 'panel', 'panel-alt', 'fg', 'fg-dim', 'accent', 'accent-fg', 'cursor', 'cursor-fg', 'cursor-off',
  'marked', 'dir', 'border', 'header', 'status', 'dialog', 'danger', 'ok', 'shadow',
  'icon-dir', 'icon-arc', 'icon-img', 'icon-code', 'icon-media', 'icon-file',
] as const;

const BASE_FONT_UI =
  "'Inter', system-ui, -apple-system, 'Segoe UI', 'Noto Sans', 'Microsoft YaHei', 'PingFang SC', 'Noto Sans CJK SC', " +
  "'Nirmala UI', 'Noto Sans Devanagari', 'Noto Sans Bengali', 'Segoe UI Arabic', 'Noto Sans Arabic', sans-serif";

// Every skin starts from these; a font for each script of the page's languages closes the interface list.
export const baseSkinVars: Readonly<SkinVars> = {
  'font-ui': BASE_FONT_UI,
  'font-mono': "'JetBrains Mono', ui-monospace, 'Cascadia Code', Menlo, monospace",
  'font-size': '14px',
  'row-h': '27px',
  radius: '10px',
  'radius-sm': '6px',
  gap: '10px',
};

// The name a variable has on the root element.
export function propertyName(name: string): string {
  return name.startsWith('--') ? name : '--' + name;
}
