import type { Skin } from '../skin';

export const halloween: Skin = {
  id: 'halloween',
  name: 'Halloween',
  dark: true,
  vars: {
    bg: '#0F0814', 'bg-alt': '#17101B', panel: '#201319', 'panel-alt': '#291C21', fg: '#F6E7D7',
    'fg-dim': '#9C8E87', accent: '#FF7A1A', 'accent-soft': '#FFA25F', 'accent-hover': '#FF8E3C',
    'accent-fg': '#08040A', cursor: 'rgba(255,122,26,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(255,162,95,.1)', marked: '#FFD166', dir: '#FBC195', border: 'rgba(255,162,95,.18)',
    header: 'rgba(15,8,20,.55)', status: 'rgba(15,8,20,.55)', dialog: '#2D1B1C', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#351A15', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(255,122,26,.45)',
    'glow-soft': 'rgba(255,162,95,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(255,162,95,.14), transparent 60%), linear-gradient(180deg, #2C1615 0%, #0F0814 100%)',
    'panel-bg': 'linear-gradient(180deg, #26181E 0%, #180E17 100%)', 'icon-dir': '#FFA25F',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#9C8E87',
  },
  css: `
    .brand { color: #FF7A1A; text-shadow: 0 0 10px rgba(255,122,26,.8); }
    .panel.active { box-shadow: 0 0 0 1px #FF7A1A, 0 0 26px rgba(255,122,26,.45); }
  `,
};

export const christmas: Skin = {
  id: 'christmas',
  name: 'Christmas',
  dark: true,
  vars: {
    bg: '#0A1D14', 'bg-alt': '#12241B', panel: '#1A231B', 'panel-alt': '#232B23', fg: '#F6F1E4',
    'fg-dim': '#9A9A8F', accent: '#D6262F', 'accent-soft': '#E36D73', 'accent-hover': '#DC474E',
    'accent-fg': '#FFFFFF', cursor: 'rgba(214,38,47,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(226,103,109,.1)', marked: '#FFD166', dir: '#EBA5A3', border: 'rgba(226,103,109,.18)',
    header: 'rgba(10,29,20,.55)', status: 'rgba(10,29,20,.55)', dialog: '#25261F', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#2B1E18', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(214,38,47,.45)',
    'glow-soft': 'rgba(226,103,109,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(226,103,109,.14), transparent 60%), linear-gradient(180deg, #221E17 0%, #0A1D14 100%)',
    'panel-bg': 'linear-gradient(180deg, #1F2820 0%, #122017 100%)', 'icon-dir': '#E2676D',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#9A9A8F',
  },
  css: `
    .topbar { padding-bottom: 8px; background: repeating-linear-gradient(135deg, #D6262F 0 10px, #F6F1E4 10px 20px) bottom / 100% 4px no-repeat; }
    .brand { color: #E8C15A; }
    .panel.active { border-color: #D6262F; box-shadow: 0 0 0 1px #D6262F, 0 0 24px rgba(232,193,90,.4); }
  `,
};

export const easter: Skin = {
  id: 'easter',
  name: 'Easter',
  dark: false,
  vars: {
    bg: '#F8F5E4', 'bg-alt': '#F2EFE0', panel: '#FCFBF4', 'panel-alt': '#F5F2ED', fg: '#3A3350',
    'fg-dim': '#6B6578', accent: '#8E6CCF', 'accent-soft': '#7256A6', 'accent-hover': '#8061BA',
    'accent-fg': '#000000', cursor: 'rgba(142,108,207,.2)', 'cursor-fg': '#292438',
    'cursor-off': 'rgba(142,108,207,.08)', marked: '#BA3E0C', dir: '#59467F', border: 'rgba(142,108,207,.25)',
    header: 'rgba(235,229,225,.85)', status: 'rgba(235,229,225,.85)', dialog: '#FDFDF8', danger: '#C8283E',
    ok: '#0E7F52', track: '#E3DAE0', shadow: '0 24px 60px rgba(41,36,56,.2)', glow: 'rgba(142,108,207,.3)',
    'glow-soft': 'rgba(114,86,166,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(114,86,166,.3), transparent 60%), linear-gradient(180deg, #EDE7E2 0%, #F8F5E4 100%)',
    'panel-bg': 'linear-gradient(180deg, #F7F6F0 0%, #FAF8EC 100%)', 'icon-dir': '#7256A6',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#6D677B', radius: '16px', 'radius-sm': '10px',
  },
  // the menu names stand on the top bar under the menu's dark veil
  css: `
    .menu-name { color: #211D2E; }
  `,
};

export const sunny: Skin = {
  id: 'sunny',
  name: 'Sunny Day',
  dark: false,
  vars: {
    bg: '#FFF7DC', 'bg-alt': '#F9F1D6', panel: '#FFFCF1', 'panel-alt': '#FEF5DF', fg: '#3B2A05',
    'fg-dim': '#786B4E', accent: '#F59E0B', 'accent-soft': '#9A6307', 'accent-hover': '#DD8E0A',
    'accent-fg': '#3B2A05', cursor: 'rgba(245,158,11,.2)', 'cursor-fg': '#291D04',
    'cursor-off': 'rgba(245,158,11,.08)', marked: '#BE400C', dir: '#865807', border: 'rgba(245,158,11,.25)',
    header: 'rgba(254,236,195,.85)', status: 'rgba(254,236,195,.85)', dialog: '#FFFDF6', danger: '#C8283E',
    ok: '#0E7F52', track: '#FDE5B2', shadow: '0 24px 60px rgba(41,29,4,.2)', glow: 'rgba(245,158,11,.3)',
    'glow-soft': 'rgba(196,126,9,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(196,126,9,.3), transparent 60%), linear-gradient(180deg, #FEEEC7 0%, #FFF7DC 100%)',
    'panel-bg': 'linear-gradient(180deg, #FAF7EB 0%, #FFF9E7 100%)', 'icon-dir': '#C47E09',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#786B4E', radius: '14px', 'radius-sm': '9px',
  },
  css: `
    .brand { color: #B45309; }
  `,
};

export const lightning: Skin = {
  id: 'lightning',
  name: 'Lightning',
  dark: true,
  vars: {
    bg: '#06070E', 'bg-alt': '#0E0F16', panel: '#181816', 'panel-alt': '#20201F', fg: '#EAEEFF',
    'fg-dim': '#92949D', accent: '#FFE433', 'accent-soft': '#FFEC70', 'accent-hover': '#FFE852',
    'accent-fg': '#030407', cursor: 'rgba(255,228,51,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(255,236,112,.1)', marked: '#FFD166', dir: '#F6EDB0', border: 'rgba(255,236,112,.18)',
    header: 'rgba(6,7,14,.55)', status: 'rgba(6,7,14,.55)', dialog: '#25231B', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#2E2A14', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(255,228,51,.45)',
    'glow-soft': 'rgba(255,236,112,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(255,236,112,.14), transparent 60%), linear-gradient(180deg, #242212 0%, #06070E 100%)',
    'panel-bg': 'linear-gradient(180deg, #1D1D1C 0%, #0F0F12 100%)', 'icon-dir': '#FFEC70',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#92949D',
  },
  css: `
    .brand { color: #FFE433; text-shadow: 0 0 12px rgba(255,228,51,.8); }
    .panel.active { border-color: #FFE433; box-shadow: 0 0 0 1px #FFE433, 0 0 22px rgba(255,228,51,.4); }
  `,
};

export const purplerain: Skin = {
  id: 'purplerain',
  name: 'Purple Rain',
  dark: true,
  vars: {
    bg: '#11071D', 'bg-alt': '#190F25', panel: '#1E102D', 'panel-alt': '#261836', fg: '#EEDFFF',
    'fg-dim': '#9788A7', accent: '#A855F7', 'accent-soft': '#C288F9', 'accent-hover': '#B56FF8',
    'accent-fg': '#09040F', cursor: 'rgba(168,85,247,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(194,136,249,.1)', marked: '#FFD166', dir: '#D6AFFC', border: 'rgba(194,136,249,.18)',
    header: 'rgba(17,7,29,.55)', status: 'rgba(17,7,29,.55)', dialog: '#271639', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#291340', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(168,85,247,.45)',
    'glow-soft': 'rgba(194,136,249,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(194,136,249,.14), transparent 60%), linear-gradient(180deg, #231037 0%, #11071D 100%)',
    'panel-bg': 'linear-gradient(180deg, #231533 0%, #170C25 100%)', 'icon-dir': '#C288F9',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#9788A7',
  },
  css: `
    .brand { color: #C08CFF; text-shadow: 0 0 12px rgba(168,85,247,.85); }
  `,
};

export const aliens: Skin = {
  id: 'aliens',
  name: 'Aliens',
  dark: true,
  vars: {
    bg: '#04080A', 'bg-alt': '#0B1112', panel: '#0C1A10', 'panel-alt': '#142319', fg: '#D2FFE9',
    'fg-dim': '#7F9F8E', accent: '#39FF14', 'accent-soft': '#74FF5B', 'accent-hover': '#57FF37',
    'accent-fg': '#020405', cursor: 'rgba(57,255,20,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(116,255,91,.1)', marked: '#FFD166', dir: '#9FFF9B', border: 'rgba(116,255,91,.18)',
    header: 'rgba(4,8,10,.55)', status: 'rgba(4,8,10,.55)', dialog: '#112714', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#0C300C', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(57,255,20,.45)',
    'glow-soft': 'rgba(116,255,91,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(116,255,91,.14), transparent 60%), linear-gradient(180deg, #0A260B 0%, #04080A 100%)',
    'panel-bg': 'linear-gradient(180deg, #112015 0%, #08110D 100%)', 'icon-dir': '#74FF5B',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#7F9F8E',
  },
  css: `
    .brand, .dlg-title { text-transform: uppercase; letter-spacing: .12em; }
    .brand { color: #39FF14; text-shadow: 0 0 10px rgba(57,255,20,.8); }
    .status, .hdr .path { font-family: var(--font-mono), var(--font-fallback); }
    .panel.active { border-color: #39FF14; box-shadow: 0 0 0 2px #39FF14, 0 0 20px rgba(57,255,20,.3); }
  `,
};

export const bloody: Skin = {
  id: 'bloody',
  name: 'Bloody Hell',
  dark: true,
  vars: {
    bg: '#0B0203', 'bg-alt': '#130A0B', panel: '#1A0709', 'panel-alt': '#221012', fg: '#F2DADA',
    'fg-dim': '#978282', accent: '#C3001A', 'accent-soft': '#D65163', 'accent-hover': '#CC263C',
    'accent-fg': '#FFFFFF', cursor: 'rgba(195,0,26,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(213,77,95,.1)', marked: '#FFD166', dir: '#E28C96', border: 'rgba(213,77,95,.18)',
    header: 'rgba(11,2,3,.55)', status: 'rgba(11,2,3,.55)', dialog: '#240A0E', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#280207', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(195,0,26,.45)',
    'glow-soft': 'rgba(213,77,95,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(213,77,95,.14), transparent 60%), linear-gradient(180deg, #210206 0%, #0B0203 100%)',
    'panel-bg': 'linear-gradient(180deg, #1F0D0F 0%, #120506 100%)', 'icon-dir': '#D54D5F',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#978282',
  },
  css: `
    .brand { color: #E0001F; text-shadow: 0 0 10px rgba(195,0,26,.9); }
    .panel.active { border-color: #C3001A; box-shadow: 0 0 0 1px #C3001A, 0 0 28px rgba(195,0,26,.5); }
  `,
};
