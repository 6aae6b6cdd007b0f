import type { Skin } from '../skin';

export const chocolate: Skin = {
  id: 'chocolate',
  name: 'Chocolate',
  dark: true,
  vars: {
    bg: '#1C110B', 'bg-alt': '#241812', panel: '#2B1D13', 'panel-alt': '#33251A', fg: '#F3E3CF',
    'fg-dim': '#A19182', accent: '#D9984A', 'accent-soft': '#E4B780', 'accent-hover': '#DFA765',
    'accent-fg': '#0E0906', cursor: 'rgba(217,152,74,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(228,183,128,.1)', marked: '#FFD166', dir: '#EBCBA4', border: 'rgba(228,183,128,.18)',
    header: 'rgba(28,17,11,.55)', status: 'rgba(28,17,11,.55)', dialog: '#352518', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#3A2715', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(217,152,74,.45)',
    'glow-soft': 'rgba(228,183,128,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(228,183,128,.14), transparent 60%), linear-gradient(180deg, #332113 0%, #1C110B 100%)',
    'panel-bg': 'linear-gradient(180deg, #302218 0%, #23170F 100%)', 'icon-dir': '#E4B780',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#A19182', radius: '12px', 'radius-sm': '8px',
  },
};

export const pizza: Skin = {
  id: 'pizza',
  name: 'Pepperoni Pizza',
  dark: false,
  vars: {
    bg: '#E9B56A', 'bg-alt': '#E4B067', panel: '#F6E1C3', 'panel-alt': '#F0CAA0', fg: '#3A1B0C',
    'fg-dim': '#604331', accent: '#C7261C', 'accent-soft': '#9F1E16', 'accent-hover': '#B32219',
    'accent-fg': '#FFFFFF', cursor: 'rgba(199,38,28,.2)', 'cursor-fg': '#291308',
    'cursor-off': 'rgba(199,38,28,.08)', marked: '#244A0C', dir: '#721D12', border: 'rgba(199,38,28,.25)',
    header: 'rgba(229,164,97,.85)', status: 'rgba(229,164,97,.85)', dialog: '#FAEDDA', danger: '#911D2D',
    ok: '#0E7F52', track: '#E2985A', shadow: '0 24px 60px rgba(41,19,8,.2)', glow: 'rgba(199,38,28,.3)',
    'glow-soft': 'rgba(159,30,22,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(159,30,22,.3), transparent 60%), linear-gradient(180deg, #E6A762 0%, #E9B56A 100%)',
    'panel-bg': 'linear-gradient(180deg, #F1DCBF 0%, #F0CB97 100%)', 'icon-dir': '#9F1E16',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#604331', radius: '16px', 'radius-sm': '10px',
  },
  css: `
    .topbar { margin: calc(-1 * var(--gap)) calc(-1 * var(--gap)) 0; padding: 6px var(--gap); color: #FFF1DC; background: linear-gradient(180deg, #8A4A1E 0%, #6B3413 100%); }
    .topbar .skin-label { color: #F6D9B5; }
    .panel { border-width: 2px; }
    .panel.active { border-color: #C7261C; box-shadow: 0 0 0 2px #C7261C; }
    .menu-name { color: #FFF1DC; }
  `,
};

export const nude: Skin = {
  id: 'nude',
  name: 'Nude Body',
  dark: false,
  vars: {
    bg: '#F1E0D4', 'bg-alt': '#ECDBCF', panel: '#F9F3EE', 'panel-alt': '#F3E7DF', fg: '#4A3128',
    'fg-dim': '#725D55', accent: '#B87A63', 'accent-soft': '#8B5C4B', 'accent-hover': '#A66E59',
    'accent-fg': '#1E1410', cursor: 'rgba(184,122,99,.2)', 'cursor-fg': '#34221C',
    'cursor-off': 'rgba(184,122,99,.08)', marked: '#B23C0B', dir: '#724C3E', border: 'rgba(184,122,99,.25)',
    header: 'rgba(234,212,198,.85)', status: 'rgba(234,212,198,.85)', dialog: '#FCF7F4', danger: '#BD263B',
    ok: '#0E7F52', track: '#E6CCBD', shadow: '0 24px 60px rgba(52,34,28,.2)', glow: 'rgba(184,122,99,.3)',
    'glow-soft': 'rgba(147,98,79,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(147,98,79,.3), transparent 60%), linear-gradient(180deg, #EBD6C9 0%, #F1E0D4 100%)',
    'panel-bg': 'linear-gradient(180deg, #F5EEE9 0%, #F5E9E1 100%)', 'icon-dir': '#93624F',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#725D55', radius: '16px', 'radius-sm': '10px',
  },
  // the menu names stand on the top bar under the menu's dark veil
  css: `
    .menu-name { color: #221713; }
  `,
};

export const sugar: Skin = {
  id: 'sugar',
  name: 'Sugar Sweet',
  dark: false,
  vars: {
    bg: '#FFE6F2', 'bg-alt': '#FAE0ED', panel: '#FFF5FA', 'panel-alt': '#FFE8F2', fg: '#4A1F3D',
    'fg-dim': '#7B5A70', accent: '#FF4F9A', 'accent-soft': '#BE336E', 'accent-hover': '#E6478B',
    'accent-fg': '#1E0C18', cursor: 'rgba(255,79,154,.2)', 'cursor-fg': '#34162B',
    'cursor-off': 'rgba(255,79,154,.08)', marked: '#B63D0B', dir: '#92315F', border: 'rgba(255,79,154,.25)',
    header: 'rgba(255,212,231,.85)', status: 'rgba(255,212,231,.85)', dialog: '#FFF9FC', danger: '#C8283E',
    ok: '#0E7F52', track: '#FFC8E0', shadow: '0 24px 60px rgba(52,22,43,.2)', glow: 'rgba(255,79,154,.3)',
    'glow-soft': 'rgba(204,63,123,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(204,63,123,.3), transparent 60%), linear-gradient(180deg, #FFD7E9 0%, #FFE6F2 100%)',
    'panel-bg': 'linear-gradient(180deg, #FAF0F5 0%, #FFEEF6 100%)', 'icon-dir': '#CC3F7B',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#7E5C73', radius: '18px', 'radius-sm': '12px',
  },
  css: `
    .brand { color: #C31467; }
    .panel.active { border-color: #FF4F9A; box-shadow: 0 0 0 2px #FF4F9A, 0 0 18px rgba(255,79,154,.3); }
    .menu-name { color: #2F1427; }
  `,
};

export const channel: Skin = {
  id: 'channel',
  name: 'Channel Bag',
  dark: true,
  vars: {
    bg: '#0A0A0B', 'bg-alt': '#121213', panel: '#191715', 'panel-alt': '#22201D', fg: '#F4F1EA',
    'fg-dim': '#989690', accent: '#C9A45C', 'accent-soft': '#D9BF8D', 'accent-hover': '#D1B274',
    'accent-fg': '#050506', cursor: 'rgba(201,164,92,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(217,191,141,.1)', marked: '#FFD166', dir: '#E5D6B7', border: 'rgba(217,191,141,.18)',
    header: 'rgba(10,10,11,.55)', status: 'rgba(10,10,11,.55)', dialog: '#24211B', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#292318', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(201,164,92,.45)',
    'glow-soft': 'rgba(217,191,141,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(217,191,141,.14), transparent 60%), linear-gradient(180deg, #211C15 0%, #0A0A0B 100%)',
    'panel-bg': 'linear-gradient(180deg, #1F1D1A 0%, #121110 100%)', 'icon-dir': '#D9BF8D',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#989690',
  },
  css: `
    .panel, .panel.active { border-color: #C9A45C; }
    .panel.active { box-shadow: 0 0 0 1px #C9A45C, 0 0 18px rgba(201,164,92,.3); }
    .brand { text-transform: uppercase; letter-spacing: .3em; }
    .topbar { padding-bottom: 6px; background: repeating-linear-gradient(90deg, #C9A45C 0 8px, transparent 8px 14px) bottom / 100% 2px no-repeat; }
    .btn.primary { background: #C9A45C; border-color: #C9A45C; color: #0A0A0B; }
  `,
};

export const metallic: Skin = {
  id: 'metallic',
  name: 'Metallic',
  dark: true,
  vars: {
    bg: '#25282C', 'bg-alt': '#2C2F33', panel: '#323539', 'panel-alt': '#393D41', fg: '#EEF1F4',
    'fg-dim': '#ACAFB2', accent: '#C3CDD7', 'accent-soft': '#D5DCE3', 'accent-hover': '#CCD5DD',
    'accent-fg': '#1A1C1F', cursor: 'rgba(195,205,215,.22)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(213,220,227,.1)', marked: '#FFD166', dir: '#E0E5EB', border: 'rgba(213,220,227,.18)',
    header: 'rgba(37,40,44,.55)', status: 'rgba(37,40,44,.55)', dialog: '#3B3E43', danger: '#FFABB3',
    ok: '#3DDC97', track: '#3E4247', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(195,205,215,.45)',
    'glow-soft': 'rgba(213,220,227,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(213,220,227,.14), transparent 60%), linear-gradient(180deg, #383C41 0%, #25282C 100%)',
    'panel-bg': 'linear-gradient(180deg, #363A3E 0%, #2B2F33 100%)', 'icon-dir': '#D5DCE3',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#ACAFB2',
  },
  css: `
    .btn, .fn, .tb-btn { background: linear-gradient(180deg, #4A4F56 0%, #33373C 48%, #2A2D31 52%, #3A3E44 100%); }
    .btn.primary { background: linear-gradient(180deg, #E6ECF2 0%, #C3CDD7 50%, #A9B4BF 100%); border-color: #DDE3EA; color: #15171A; }
    .bar-fill { background: linear-gradient(90deg, #8D98A3, #E6ECF2, #8D98A3); }
    .panel { box-shadow: inset 0 1px 0 rgba(255,255,255,.08); }
    .panel.active { box-shadow: inset 0 1px 0 rgba(255,255,255,.08), 0 0 0 1px var(--accent), 0 0 18px var(--glow); }
  `,
};
