import type { Skin } from '../skin';

export const rvblack: Skin = {
  id: 'rvblack',
  name: 'Ravendal Black',
  dark: true,
  vars: {
    bg: '#1A1A1A', 'bg-alt': '#222222', panel: '#202020', 'panel-alt': '#262626', fg: '#F0F0F0',
    'fg-dim': '#A6A6A6', accent: '#3E7BD6', 'accent-soft': '#6A9BE6', 'accent-hover': '#4F8AE0',
    'accent-fg': '#0A0A0A', cursor: 'rgba(62,123,214,.35)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(255,255,255,.06)', marked: '#FF6060', dir: '#E8E8E8', border: '#3A3A3A',
    header: '#2D2D2D', status: '#232323', dialog: '#252526', danger: '#FF6B7A', ok: '#3DDC97',
    track: '#2A2A2A', shadow: '0 8px 24px rgba(0,0,0,.5)', glow: 'transparent', 'glow-soft': 'transparent',
    'icon-dir': '#E8C15A', 'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97',
    'icon-media': '#FF6B7A', 'icon-file': '#B8B8B8', 'row-h': '29px', gap: '6px', radius: '0px',
    'radius-sm': '2px',
  },
  css: `
    * { text-shadow: none !important; }
    .panel, .panel.active, .dialog, .jobwin, .menu-drop, .toast { box-shadow: none; }
    .tb-btn, .btn, .input, .dialog, .jobwin, .menu-drop, .tab, .toast { border-radius: 2px; }
    .hdr, .tabs { background: #2D2D2D; }
    .panel.active .hdr, .panel.active .tabs { background: #3A3A3A; }
    .hdr .drive, .panel.active .hdr .drive { background: #4A4A4A; color: #F0F0F0; }
    .hdr .path { font-family: var(--font-ui); }
    .cols { height: 28px; }
    .cols .c + .c { border-left: 1px solid #3A3A3A; padding-left: 6px; }
    :where(:root:not(.narrow-820)) .cols, :where(:root:not(.narrow-820)) .row { grid-template-columns: minmax(0, 1fr) 96px 168px; }
    .row.alt { background: transparent; }
    .row.dir .nm { font-weight: 400; }
    .row.dir .nm::before { content: '['; }
    .row.dir .nm::after { content: ']'; }
    .row.sel .nm, .panel.active .row.cur.sel .nm { color: #FF6060; }
    .row.cur { background: transparent; outline: 1px dotted #8A8A8A; outline-offset: -1px; }
    .panel.active .row.cur { background: rgba(62,123,214,.35); outline: 1px solid #6A9BE6; }
    .fnbar { gap: 0; }
    .fn { justify-content: center; border: 0; border-right: 1px solid #3A3A3A; border-radius: 0; background: #222222; font: 15px var(--font-ui); }
    .cmdline { border-radius: 0; }
    .btn.primary { background: #2F6BC4; border-color: #2F6BC4; color: #FFFFFF; }
    .dlg-title { background: #2D2D2D; }
    .bar, .bar-fill { border-radius: 0; }
    .bar-fill { background: #3E7BD6; box-shadow: none; }
    .bar-fill.thin { background: #8A8A8A; }
  `,
};

export const harbor: Skin = {
  id: 'harbor',
  name: 'Harbor',
  dark: true,
  vars: {
    bg: '#0b151c', 'bg-alt': '#121C22', panel: '#132227', 'panel-alt': '#1B292D', fg: '#dcd5c4',
    'fg-dim': '#93948B', accent: '#3fb8a6', 'accent-soft': '#79CDC1', 'accent-hover': '#5CC3B3',
    'accent-fg': '#060B0E', cursor: 'rgba(63,184,166,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(121,205,193,.1)', marked: '#FFD166', dir: '#A5D1C2', border: 'rgba(121,205,193,.18)',
    header: 'rgba(11,21,28,.55)', status: 'rgba(11,21,28,.55)', dialog: '#182B2F', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#132F32', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(63,184,166,.45)',
    'glow-soft': 'rgba(121,205,193,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(121,205,193,.14), transparent 60%), linear-gradient(180deg, #11292D 0%, #0b151c 100%)',
    'panel-bg': 'linear-gradient(180deg, #18262B 0%, #0F1B21 100%)', 'icon-dir': '#79CDC1',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#93948B',
  },
};

export const daylight: Skin = {
  id: 'daylight',
  name: 'Daylight',
  dark: false,
  vars: {
    bg: '#e9edf0', 'bg-alt': '#E3E7EA', panel: '#F6F8F9', 'panel-alt': '#E7EEF1', fg: '#1f2b33',
    'fg-dim': '#596167', accent: '#1b7f8c', 'accent-soft': '#166670', 'accent-hover': '#18727E',
    'accent-fg': '#FFFFFF', cursor: 'rgba(27,127,140,.2)', 'cursor-fg': '#161E24',
    'cursor-off': 'rgba(27,127,140,.08)', marked: '#B63D0B', dir: '#1A4B55', border: 'rgba(27,127,140,.25)',
    header: 'rgba(208,224,228,.85)', status: 'rgba(208,224,228,.85)', dialog: '#FAFBFB', danger: '#C8283E',
    ok: '#0E7F52', track: '#C0D7DC', shadow: '0 24px 60px rgba(22,30,36,.2)', glow: 'rgba(27,127,140,.3)',
    'glow-soft': 'rgba(22,102,112,.14)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(22,102,112,.3), transparent 60%), linear-gradient(180deg, #D4E2E6 0%, #e9edf0 100%)',
    'panel-bg': 'linear-gradient(180deg, #F1F3F4 0%, #F0F2F5 100%)', 'icon-dir': '#166670',
    'icon-arc': '#B8651A', 'icon-img': '#7C4DDB', 'icon-code': '#0F8A5F', 'icon-media': '#C8283E',
    'icon-file': '#5E676D',
  },
  // the menu names stand on the top bar under the menu's dark veil
  css: `
    .menu-name { color: #12181D; }
  `,
};

export const nord: Skin = {
  id: 'nord',
  name: 'Nord',
  dark: true,
  vars: {
    bg: '#272c36', 'bg-alt': '#2D323C', panel: '#303842', 'panel-alt': '#373E49', fg: '#d8dee9',
    'fg-dim': '#A9B0BB', accent: '#88c0d0', 'accent-soft': '#ACD3DE', 'accent-hover': '#9AC9D7',
    'accent-fg': '#14161B', cursor: 'rgba(136,192,208,.24)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(172,211,222,.1)', marked: '#FFD166', dir: '#C0D8E3', border: 'rgba(172,211,222,.18)',
    header: 'rgba(39,44,54,.55)', status: 'rgba(39,44,54,.55)', dialog: '#36404A', danger: '#FF8591',
    ok: '#3DDC97', track: '#37444F', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(136,192,208,.45)',
    'glow-soft': 'rgba(172,211,222,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(172,211,222,.14), transparent 60%), linear-gradient(180deg, #333E48 0%, #272c36 100%)',
    'panel-bg': 'linear-gradient(180deg, #343C46 0%, #2C323C 100%)', 'icon-dir': '#ACD3DE',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#A9B0BB',
  },
};

export const dracula: Skin = {
  id: 'dracula',
  name: 'Dracula',
  dark: true,
  vars: {
    bg: '#1e1f29', 'bg-alt': '#262730', panel: '#2B2A38', 'panel-alt': '#333240', fg: '#f8f8f2',
    'fg-dim': '#A2A2A4', accent: '#bd93f9', 'accent-soft': '#D1B3FB', 'accent-hover': '#C7A3FA',
    'accent-fg': '#0F1015', cursor: 'rgba(189,147,249,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(209,179,251,.1)', marked: '#FFD166', dir: '#E2D2F7', border: 'rgba(209,179,251,.18)',
    header: 'rgba(30,31,41,.55)', status: 'rgba(30,31,41,.55)', dialog: '#343243', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#37324A', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(189,147,249,.45)',
    'glow-soft': 'rgba(209,179,251,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(209,179,251,.14), transparent 60%), linear-gradient(180deg, #312D42 0%, #1e1f29 100%)',
    'panel-bg': 'linear-gradient(180deg, #302F3D 0%, #252531 100%)', 'icon-dir': '#D1B3FB',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#A2A2A4',
  },
};

export const solarized: Skin = {
  id: 'solarized',
  name: 'Solarized Dark',
  dark: true,
  vars: {
    bg: '#00212a', 'bg-alt': '#05252E', panel: '#062A32', 'panel-alt': '#0B2F37', fg: '#93a1a1',
    'fg-dim': '#8C9B9B', accent: '#2aa198', 'accent-soft': '#6ABDB7', 'accent-hover': '#4AAFA7',
    'accent-fg': '#001115', cursor: 'rgba(42,161,152,.3)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(106,189,183,.1)', marked: '#FFD166', dir: '#7CB1AD', border: 'rgba(106,189,183,.18)',
    header: 'rgba(0,33,42,.55)', status: 'rgba(0,33,42,.55)', dialog: '#092E35', danger: '#FF6B7A',
    ok: '#3DDC97', track: '#07353C', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(42,161,152,.45)',
    'glow-soft': 'rgba(106,189,183,.2)',
    'app-bg': 'radial-gradient(1200px 600px at 50% -10%, rgba(106,189,183,.1), transparent 60%), linear-gradient(180deg, #042B32 0%, #00212a 100%)',
    'panel-bg': 'linear-gradient(180deg, #092D35 0%, #03262E 100%)', 'icon-dir': '#6ABDB7',
    'icon-arc': '#FFB45C', 'icon-img': '#C69BFF', 'icon-code': '#3DDC97', 'icon-media': '#FF6B7A',
    'icon-file': '#8C9B9B',
  },
  // the keys are drawn faded: a lighter grey keeps them readable on the dialog
  css: `
    .menu-item:not(.on) .mi-keys { color: #B8C4C4; }
  `,
};

export const classic: Skin = {
  id: 'classic',
  name: 'Classic Blue (Ostrel style)',
  dark: true,
  vars: {
    bg: '#000080', 'bg-alt': '#00006E', panel: '#000080', 'panel-alt': '#000080', fg: '#d0e8ff',
    'fg-dim': '#8FB8E8', accent: '#00a8a8', 'accent-soft': '#55FFFF', 'accent-hover': '#00C4C4',
    'accent-fg': '#000000', cursor: '#00A8A8', 'cursor-fg': '#000000', 'cursor-off': 'rgba(0,168,168,.28)',
    marked: '#FFFF55', dir: '#FFFFFF', border: '#00A8A8', header: '#00A8A8', status: '#000070',
    dialog: '#C0C0C0', danger: '#FF5555', ok: '#55FF55', track: '#000050',
    shadow: '6px 6px 0 rgba(0,0,0,.55)', glow: 'transparent', 'glow-soft': 'transparent',
    'icon-dir': '#FFFFFF', 'icon-arc': '#FFFF55', 'icon-img': '#FF55FF', 'icon-code': '#55FF55',
    'icon-media': '#FF5555', 'icon-file': '#AAAAAA', 'row-h': '22px', gap: '4px', radius: '0px',
    'radius-sm': '0px',
  },
  css: `
    .dialog, .jobwin, .menu-drop, .toast { color: #000000; --fg-dim: #404040; --accent-soft: #000080; --marked: #800000; }
    .guide-content code, .guide-content pre { background: #FFFFFF; }
    .mr-token code { color: #55FFFF; }
    .mr-table th { color: #000000; }
    .mr-table tr.err .mr-new, .mr-status.bad { color: #8B0000; }
    .input { background: #FFFFFF; color: #000000; }
    .hdr, .tabs, .hdr .path, .tab { color: #000000; }
    .v-bar, .v-help { color: #000000; --fg-dim: #303030; }
    .tab.on { background: #55FFFF; color: #000000; box-shadow: none; }
    .hdr .drive { background: #000080; color: #FFFFFF; }
    .panel.active .hdr .drive { background: #000000; color: #55FFFF; }
    .panel.active .row.cur .nm, .panel.active .row.cur .c { color: var(--cursor-fg); }
  `,
};

export const terminal: Skin = {
  id: 'terminal',
  name: 'Phosphor',
  dark: true,
  vars: {
    bg: '#040a05', 'bg-alt': '#08110A', panel: '#061208', 'panel-alt': '#0A1A0D', fg: '#6fe08f',
    'fg-dim': '#3F9A59', accent: '#6fe08f', 'accent-soft': '#A6F2BA', 'accent-hover': '#85E5A0',
    'accent-fg': '#021004', cursor: 'rgba(111,224,143,.24)', 'cursor-fg': '#E8FFEE',
    'cursor-off': 'rgba(111,224,143,.09)', marked: '#F2E35C', dir: '#B8FFCB', border: 'rgba(111,224,143,.28)',
    header: 'rgba(4,10,5,.55)', status: 'rgba(4,10,5,.55)', dialog: '#08160B', danger: '#FF6B5C',
    ok: '#6FE08F', track: '#152C1B', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(111,224,143,.35)',
    'glow-soft': 'rgba(111,224,143,.16)',
    'app-bg': 'radial-gradient(1200px 700px at 50% 0%, rgba(111,224,143,.08), transparent 65%), #040a05',
    'icon-dir': '#A6F2BA', 'icon-arc': '#D8E36A', 'icon-img': '#7FD9C2', 'icon-code': '#6FE08F',
    'icon-media': '#E0B86F', 'icon-file': '#4FAE6B', 'row-h': '23px', radius: '2px', 'radius-sm': '2px',
  },
};

export const matrix: Skin = {
  id: 'matrix',
  name: 'Matrix',
  dark: true,
  vars: {
    bg: '#000000', 'bg-alt': '#020803', panel: '#010A03', 'panel-alt': '#031206', fg: '#39FF6A',
    'fg-dim': '#22B04B', accent: '#00FF41', 'accent-soft': '#7DFF9C', 'accent-hover': '#26FF5E',
    'accent-fg': '#000000', cursor: 'rgba(0,255,65,.2)', 'cursor-fg': '#E6FFEC',
    'cursor-off': 'rgba(0,255,65,.08)', marked: '#E9FF4F', dir: '#B8FFC9', border: 'rgba(0,255,65,.25)',
    header: 'rgba(0,20,6,.7)', status: 'rgba(0,20,6,.7)', dialog: '#021005', danger: '#FF5F56', ok: '#00FF41',
    track: '#00290A', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(0,255,65,.5)',
    'glow-soft': 'rgba(0,255,65,.2)', 'app-bg': '#000000', 'icon-dir': '#7DFF9C', 'icon-arc': '#C8FF4F',
    'icon-img': '#4FFFC8', 'icon-code': '#00FF41', 'icon-media': '#A8FF60', 'icon-file': '#22B04B',
    'row-h': '24px', radius: '3px', 'radius-sm': '2px',
  },
  css: `
    .row .nm, .cmd-text, .brand, .hdr .path { text-shadow: 0 0 6px rgba(0,255,65,.55); }
    .panel.active .row.cur .nm { text-shadow: 0 0 4px #00FF41, 0 0 12px rgba(0,255,65,.9); }
    .brand-mark { background: #00FF41; box-shadow: 0 0 10px rgba(0,255,65,.8); }
  `,
};

export const linux: Skin = {
  id: 'linux',
  name: 'Linux Terminal',
  dark: true,
  vars: {
    bg: '#2C001E', 'bg-alt': '#33082A', panel: '#300A24', 'panel-alt': '#381230', fg: '#FFFFFF',
    'fg-dim': '#C3A8BC', accent: '#E95420', 'accent-soft': '#F08A5D', 'accent-hover': '#EC6E41',
    'accent-fg': '#160010', cursor: 'rgba(233,84,32,.32)', 'cursor-fg': '#FFFFFF',
    'cursor-off': 'rgba(255,255,255,.07)', marked: '#FCE94F', dir: '#729FCF', border: 'rgba(255,255,255,.14)',
    header: 'rgba(44,0,30,.55)', status: 'rgba(44,0,30,.55)', dialog: '#3C0F2F', danger: '#F24F4F',
    ok: '#8AE234', track: '#4A0D1E', shadow: '0 24px 70px rgba(0,0,0,.6)', glow: 'rgba(233,84,32,.35)',
    'glow-soft': 'rgba(240,135,99,.2)', 'app-bg': 'linear-gradient(180deg, #3A0A2C 0%, #2C001E 100%)',
    'icon-dir': '#729FCF', 'icon-arc': '#FCAF3E', 'icon-img': '#AD7FA8', 'icon-code': '#8AE234',
    'icon-media': '#EF2929', 'icon-file': '#D3D7CF', 'row-h': '24px', gap: '8px', radius: '6px',
    'radius-sm': '4px',
  },
  css: `
    .cmd-prompt { color: #8AE234; font-weight: 700; }
    .row .nm { color: #D3D7CF; }
    .row.dir .nm { font-weight: 700; }
  `,
};
