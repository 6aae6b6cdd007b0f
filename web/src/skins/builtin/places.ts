import type { Skin } from '../skin';

export const aquamarine: Skin = {
  id: 'aquamarine',
  name: 'Aquamarine',
  dark: true,
  vars: {
    bg: '#021A1C', 'bg-alt': '#0A2224', panel: '#0A2A2A', 'panel-alt': '#123232', fg: '#DDFBF5',
    'fg-dim': '#84A3A0', accent: '#2EE6C8', 'accent-soft': '#6DEED9', 'accent-hover': '#4DEAD0',
    'accent-fg': '#010D0E', cursor: 'rgba(46,230,200,.27)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(109,238,217,.1)', marked: '#FFD166', dir: '#9FF4E5', border: 'rgba(109,238,217,.18)',
    header: 'rgba(2,26,28,.55)', status: 'rgba(2,26,28,.55)', dialog: '#0F3534', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#093B38', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(46,230,200,.45)',
    'glow-soft': 'rgba(109,238,217,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(109,238,217,.14), transparent 60%), linear-gradient(180deg, #073231 0%, #021A1C 100%)',
    'panel-bg': 'linear-gradient(180deg, #0F2F2F 0%, #062223 100%)', 'icon-dir': '#6DEED9',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#84A3A0', radius: '14px', 'radius-sm': '9px',
  },
};

export const mars: Skin = {
  id: 'mars',
  name: 'Mars Explorer',
  dark: true,
  vars: {
    bg: '#160805', 'bg-alt': '#1E0F0C', panel: '#27120C', 'panel-alt': '#2F1A13', fg: '#F6DCC8',
    'fg-dim': '#9F8779', accent: '#FF6A2B', 'accent-soft': '#FF976B', 'accent-hover': '#FF804B',
    'accent-fg': '#0B0403', cursor: 'rgba(255,106,43,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(255,151,107,.1)', marked: '#FFD166', dir: '#FBB695', border: 'rgba(255,151,107,.18)',
    header: 'rgba(22,8,5,.55)', status: 'rgba(22,8,5,.55)', dialog: '#331910', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#3B180B', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(255,106,43,.45)',
    'glow-soft': 'rgba(255,151,107,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(255,151,107,.14), transparent 60%), linear-gradient(180deg, #32140A 0%, #160805 100%)',
    'panel-bg': 'linear-gradient(180deg, #2C1710 0%, #1E0D08 100%)', 'icon-dir': '#FF976B',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#9F8779', radius: '8px', 'radius-sm': '5px',
  },
  css: `
    .brand, .dlg-title { text-transform: uppercase; letter-spacing: .14em; }
    .status, .hdr .path, .skin-label { font-family: var(--font-mono), var(--font-fallback); }
    .panel.active { box-shadow: 0 0 0 1px #FF6A2B, 0 0 26px rgba(255,106,43,.45); }
  `,
};

export const tropical: Skin = {
  id: 'tropical',
  name: 'Tropical',
  dark: false,
  vars: {
    bg: '#E7FBF6', 'bg-alt': '#E0F5F0', panel: '#F5FDFB', 'panel-alt': '#E4F8F5', fg: '#0E2E2A',
    'fg-dim': '#566D6A', accent: '#00A99D', 'accent-soft': '#007A72', 'accent-hover': '#00988D',
    'accent-fg': '#0E2E2A', cursor: 'rgba(0,169,157,.2)', 'cursor-fg': '#0A201D',
    'cursor-off': 'rgba(0,169,157,.08)', marked: '#BE400C', dir: '#065F58', border: 'rgba(0,169,157,.25)',
    header: 'rgba(203,241,235,.85)', status: 'rgba(203,241,235,.85)', dialog: '#F9FEFD', danger: '#C8283E',
    ok: '#0E7F52', track: '#B9EBE4', shadow: '0 24px 60px rgba(10,32,29,.2)', glow: 'rgba(0,169,157,.3)',
    'glow-soft': 'rgba(0,135,126,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(0,135,126,.3), transparent 60%), linear-gradient(180deg, #D0F3ED 0%, #E7FBF6 100%)',
    'panel-bg': 'linear-gradient(180deg, #F0F8F6 0%, #EEFCF9 100%)', 'icon-dir': '#00877E',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#58706D', radius: '16px', 'radius-sm': '10px',
  },
  css: `
    .brand { color: #C9246F; }
    .panel.active { box-shadow: 0 0 0 2px #00A99D, 0 0 18px rgba(0,169,157,.3); }
    .row.dir .nm { font-weight: 600; }
    .menu-name { color: #0C2825; }
  `,
};

export const rainy: Skin = {
  id: 'rainy',
  name: 'Rainy Days',
  dark: true,
  vars: {
    bg: '#14191F', 'bg-alt': '#1B2026', panel: '#1D252C', 'panel-alt': '#252C34', fg: '#D5DEE7',
    'fg-dim': '#9199A2', accent: '#6FA3C8', 'accent-soft': '#9ABFD9', 'accent-hover': '#85B1D0',
    'accent-fg': '#0A0D10', cursor: 'rgba(111,163,200,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(154,191,217,.1)', marked: '#FFD166', dir: '#B5CDDF', border: 'rgba(154,191,217,.18)',
    header: 'rgba(20,25,31,.55)', status: 'rgba(20,25,31,.55)', dialog: '#242D36', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#232F3A', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(111,163,200,.45)',
    'glow-soft': 'rgba(154,191,217,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(154,191,217,.14), transparent 60%), linear-gradient(180deg, #1F2A33 0%, #14191F 100%)',
    'panel-bg': 'linear-gradient(180deg, #222931 0%, #191F26 100%)', 'icon-dir': '#9ABFD9',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#9199A2',
  },
};

export const france: Skin = {
  id: 'france',
  name: 'France (Bleu Blanc Rouge)',
  dark: false,
  vars: {
    bg: '#F3F5FA', 'bg-alt': '#ECEEF4', panel: '#FAFBFD', 'panel-alt': '#EBF1F7', fg: '#0B1A3A',
    'fg-dim': '#545C71', accent: '#0055A4', 'accent-soft': '#004483', 'accent-hover': '#004D94',
    'accent-fg': '#FFFFFF', cursor: 'rgba(0,85,164,.2)', 'cursor-fg': '#081229',
    'cursor-off': 'rgba(0,85,164,.08)', marked: '#C8102E', dir: '#053162', border: 'rgba(0,85,164,.25)',
    header: 'rgba(214,226,240,.85)', status: 'rgba(214,226,240,.85)', dialog: '#FCFDFE', danger: '#C8283E',
    ok: '#0E7F52', track: '#C2D5E9', shadow: '0 24px 60px rgba(8,18,41,.2)', glow: 'rgba(0,85,164,.3)',
    'glow-soft': 'rgba(0,68,131,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(0,68,131,.3), transparent 60%), linear-gradient(180deg, #DBE5F1 0%, #F3F5FA 100%)',
    'panel-bg': 'linear-gradient(180deg, #F4F5F8 0%, #F7F8FC 100%)', 'icon-dir': '#004483',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8102E',
    'icon-file': '#5F697F',
  },
  css: `
    .topbar { padding-bottom: 8px; background: linear-gradient(90deg, #0055A4 0 33.3%, #FFFFFF 33.3% 66.6%, #EF4135 66.6%) bottom / 100% 3px no-repeat; }
    .brand { color: #0055A4; }
    .brand-mark { background: linear-gradient(90deg, #0055A4 0 33%, #FFFFFF 33% 66%, #EF4135 66%); box-shadow: 0 0 0 1px rgba(11,26,58,.25); }
    .bar-fill { background: linear-gradient(90deg, #0055A4, #FFFFFF, #EF4135); }
    .panel.active { border-color: #0055A4; box-shadow: 0 0 0 1px #0055A4, inset 0 3px 0 #0055A4; }
    .menu-name { color: #071127; }
  `,
};

export const rockies: Skin = {
  id: 'rockies',
  name: 'Rocky Mountains',
  dark: true,
  vars: {
    bg: '#151B1F', 'bg-alt': '#1C2226', panel: '#1F282D', 'panel-alt': '#272F35', fg: '#E4EAEC',
    'fg-dim': '#969DA1', accent: '#7FB3D5', 'accent-soft': '#A5CAE2', 'accent-hover': '#92BEDB',
    'accent-fg': '#0B0E10', cursor: 'rgba(127,179,213,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(165,202,226,.1)', marked: '#FFD166', dir: '#C2D8E6', border: 'rgba(165,202,226,.18)',
    header: 'rgba(21,27,31,.55)', status: 'rgba(21,27,31,.55)', dialog: '#263037', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#26333C', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(127,179,213,.45)',
    'glow-soft': 'rgba(165,202,226,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(165,202,226,.14), transparent 60%), linear-gradient(180deg, #222D35 0%, #151B1F 100%)',
    'panel-bg': 'linear-gradient(180deg, #242C32 0%, #1A2126 100%)', 'icon-dir': '#A5CAE2',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#969DA1',
  },
  css: `
    .row.dir .nm { font-weight: 600; }
  `,
};

export const iceland: Skin = {
  id: 'iceland',
  name: 'Cold Iceland',
  dark: false,
  vars: {
    bg: '#E4F1F7', 'bg-alt': '#DEEBF1', panel: '#F4F9FC', 'panel-alt': '#E4F1F7', fg: '#0E2A38',
    'fg-dim': '#546772', accent: '#1F86B5', 'accent-soft': '#196B91', 'accent-hover': '#1C79A3',
    'accent-fg': '#061116', cursor: 'rgba(31,134,181,.2)', 'cursor-fg': '#0A1D27',
    'cursor-off': 'rgba(31,134,181,.08)', marked: '#B63D0B', dir: '#144E69', border: 'rgba(31,134,181,.25)',
    header: 'rgba(204,228,239,.85)', status: 'rgba(204,228,239,.85)', dialog: '#F8FCFD', danger: '#C8283E',
    ok: '#0E7F52', track: '#BDDCEA', shadow: '0 24px 60px rgba(10,29,39,.2)', glow: 'rgba(31,134,181,.3)',
    'glow-soft': 'rgba(25,107,145,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(25,107,145,.3), transparent 60%), linear-gradient(180deg, #D0E6F0 0%, #E4F1F7 100%)',
    'panel-bg': 'linear-gradient(180deg, #EEF4F7 0%, #ECF5F9 100%)', 'icon-dir': '#196B91',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#566A75', radius: '12px', 'radius-sm': '8px',
  },
  css: `
    .bar-fill { background: linear-gradient(90deg, #1F86B5, #2FBF8F, #8E6CCF); }
    .menu-name { color: #0A1E28; }
  `,
};

export const swamps: Skin = {
  id: 'swamps',
  name: 'Swamps',
  dark: true,
  vars: {
    bg: '#0E120A', 'bg-alt': '#151910', panel: '#191F11', 'panel-alt': '#212617', fg: '#D3DBB4',
    'fg-dim': '#8D9476', accent: '#8DB33A', 'accent-soft': '#AFCA75', 'accent-hover': '#9EBE58',
    'accent-fg': '#070905', cursor: 'rgba(141,179,58,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(175,202,117,.1)', marked: '#FFD166', dir: '#BFD291', border: 'rgba(175,202,117,.18)',
    header: 'rgba(14,18,10,.55)', status: 'rgba(14,18,10,.55)', dialog: '#212815', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#222C12', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(141,179,58,.45)',
    'glow-soft': 'rgba(175,202,117,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(175,202,117,.14), transparent 60%), linear-gradient(180deg, #1D2510 0%, #0E120A 100%)',
    'panel-bg': 'linear-gradient(180deg, #1E2415 0%, #14180D 100%)', 'icon-dir': '#AFCA75',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#8D9476',
  },
};

export const underwater: Skin = {
  id: 'underwater',
  name: 'Deep Underwater',
  dark: true,
  vars: {
    bg: '#010610', 'bg-alt': '#080E18', panel: '#061622', 'panel-alt': '#0D1E2A', fg: '#C4ECFF',
    'fg-dim': '#7492A2', accent: '#00D1FF', 'accent-soft': '#4DDFFF', 'accent-hover': '#26D8FF',
    'accent-fg': '#010308', cursor: 'rgba(0,209,255,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(77,223,255,.1)', marked: '#FFD166', dir: '#82E5FF', border: 'rgba(77,223,255,.18)',
    header: 'rgba(1,6,16,.55)', status: 'rgba(1,6,16,.55)', dialog: '#09212E', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#012636', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(0,209,255,.45)',
    'glow-soft': 'rgba(77,223,255,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(77,223,255,.14), transparent 60%), linear-gradient(180deg, #011E2D 0%, #010610 100%)',
    'panel-bg': 'linear-gradient(180deg, #0B1B27 0%, #030E19 100%)', 'icon-dir': '#4DDFFF',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#7492A2',
  },
  css: `
    .row.sel .nm { text-shadow: 0 0 8px rgba(255,105,180,.75); }
    .brand { color: #00D1FF; text-shadow: 0 0 12px rgba(0,209,255,.8); }
  `,
};

export const rainforest: Skin = {
  id: 'rainforest',
  name: 'Rain Forest',
  dark: true,
  vars: {
    bg: '#07140D', 'bg-alt': '#0E1C14', panel: '#0E2217', 'panel-alt': '#172A1F', fg: '#DDF5E3',
    'fg-dim': '#869C8D', accent: '#2FBF71', 'accent-soft': '#6DD29C', 'accent-hover': '#4EC986',
    'accent-fg': '#040A07', cursor: 'rgba(47,191,113,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(109,210,156,.1)', marked: '#FFD166', dir: '#A0E2BC', border: 'rgba(109,210,156,.18)',
    header: 'rgba(7,20,13,.55)', status: 'rgba(7,20,13,.55)', dialog: '#132C1E', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#0D2F1D', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(47,191,113,.45)',
    'glow-soft': 'rgba(109,210,156,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(109,210,156,.14), transparent 60%), linear-gradient(180deg, #0C2919 0%, #07140D 100%)',
    'panel-bg': 'linear-gradient(180deg, #13271C 0%, #0B1B12 100%)', 'icon-dir': '#6DD29C',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#869C8D',
  },
  css: `
    .row.dir .nm { font-weight: 600; }
  `,
};

export const lightblue: Skin = {
  id: 'lightblue',
  name: 'Light Blue',
  dark: false,
  vars: {
    bg: '#EAF4FD', 'bg-alt': '#E4EEF8', panel: '#F7FBFE', 'panel-alt': '#E9F4FD', fg: '#12324F',
    'fg-dim': '#536A80', accent: '#3D9BE9', 'accent-soft': '#2C70A8', 'accent-hover': '#378CD2',
    'accent-fg': '#071420', cursor: 'rgba(61,155,233,.2)', 'cursor-fg': '#0D2337',
    'cursor-off': 'rgba(61,155,233,.08)', marked: '#BA3E0C', dir: '#235B8A', border: 'rgba(61,155,233,.25)',
    header: 'rgba(213,233,251,.85)', status: 'rgba(213,233,251,.85)', dialog: '#FAFCFF', danger: '#C8283E',
    ok: '#0E7F52', track: '#C7E2F9', shadow: '0 24px 60px rgba(13,35,55,.2)', glow: 'rgba(61,155,233,.3)',
    'glow-soft': 'rgba(49,124,186,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(49,124,186,.3), transparent 60%), linear-gradient(180deg, #D9EBFB 0%, #EAF4FD 100%)',
    'panel-bg': 'linear-gradient(180deg, #F1F6FA 0%, #F0F7FE 100%)', 'icon-dir': '#317CBA',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#556D83',
  },
  // the menu names stand on the top bar under the menu's dark veil
  css: `
    .menu-name { color: #0D253A; }
  `,
};
