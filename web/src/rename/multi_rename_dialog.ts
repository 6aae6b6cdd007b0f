// The multi-rename dialog: the fields, the files to rename, a live preview that flags every name that
// cannot be used, the run through the context's `rename`, its result list and the undo of the last run.

import { wildcardRegex } from '../fs/names';
import { messageBox } from '../ui/boxes';
import { showDialog } from '../ui/dialog';
import { createEl } from '../ui/dom';
import { errorText } from '../ui/errors';
import { formDialog } from '../ui/form';
import { pluralText, translateText } from '../ui/translate';
import { charactersOf, splitNameExt } from './mask';
import { type NameRules, planRenames } from './plan';
import { PresetChoice } from './presets';
import { PreviewTable } from './preview_table';
import type { RenameMemory } from './rename_memory';
import { RenameForm } from './rename_form';
import type { RenameOutcome } from './run_renames';
import { regexProblem } from './search_replace';
import type { PlanRow, RenameEntry, RenamePair } from './settings';

// What the tool is given: the folder's entries in listing order, the names it starts with (replaced by
// their new names after each run), the folder's name and location text, the rules new names follow
// there, and the two operations.
export interface RenameContext {
  entries: RenameEntry[];
  rules: NameRules;
  initial: string[];
  folder: string;
  location: string;
  reload(): Promise<RenameEntry[]>;
  rename(pairs: RenamePair[]): Promise<RenameOutcome>;
  // cancels the run under way
  cancel(): void;
}

type StatusKind = '' | 'bad' | 'good';

function startLabel(): (Node | string)[] {
  const text = translateText('Start!');
  return text.startsWith('S') ? [createEl('u', { text: 'S' }), text.slice(1)] : [text];
}

function resultLines(renamed: readonly RenamePair[], errors: readonly string[]): string[] {
  return [...renamed.map((p) => `${p.from}  ->  ${p.to}`), ...errors.map((e) => `!  ${e}`)];
}

// The files field empty: the names the tool started with; else the entries the wildcards match. Both
// keep the listing's order, which gives each file its counter index.
function filesToRename(pattern: string, ctx: RenameContext): RenameEntry[] {
  if (pattern.trim() === '') {
    const wanted = new Set(ctx.initial);
    return ctx.entries.filter((entry) => wanted.has(entry.name));
  }
  const matches = wildcardRegex(pattern.trim().replaceAll('*.*', '*'));
  return ctx.entries.filter((entry) => matches.test(entry.name));
}

async function askRange(part: 'N' | 'E', first: RenameEntry | undefined): Promise<string | null> {
  if (!first) return `[${part}1-]`;
  const [name, ext] = splitNameExt(first.name, first.isDir);
  const text = part === 'N' ? name : ext;
  const chars = charactersOf(text);
  const numbered = chars.map((c, i) => `${i + 1}:${c}`).join('  ');
  const answer = await formDialog(translateText('Range'), translateText('Characters of "{name}":', { name: text }) + '\n' + numbered, [
    { name: 'range', label: translateText('Range (e.g. 2-5, 3, 2,4, 2-, -3):'), type: 'text', value: `1-${Math.max(1, chars.length)}` },
  ]);
  const range = answer ? String(answer.range).replace(/\s+/g, '') : '';
  return range === '' ? null : `[${part}${range}]`;
}

export async function openMultiRename(ctx: RenameContext, memory: RenameMemory): Promise<void> {
  let files: RenameEntry[] = [];
  let rows: PlanRow[] = [];
  let results: string[] = [];
  let running = false;

  const form = new RenameForm((part) => askRange(part, files[0]), () => update());
  const filesField = createEl('input', {
    cls: 'input mono mr-files',
    attrs: { type: 'text', spellcheck: 'false', autocomplete: 'off', placeholder: translateText('marked files') },
  });
  filesField.value = ctx.initial.length > 0 ? '' : '*';
  filesField.addEventListener('input', () => update());
  const presets = new PresetChoice(memory, () => form.read(), (settings) => form.fill(settings), () => update());
  const table = new PreviewTable();
  const status = createEl('span', { cls: 'mr-status' });
  const startBtn = createEl('button', { cls: 'btn primary', attrs: { type: 'button' }, on: { click: () => void start() } }, startLabel());
  const undoBtn = createEl('button', { cls: 'btn', text: translateText('Undo'), attrs: { type: 'button' }, on: { click: () => void undo() } });
  const resultBtn = createEl('button', {
    cls: 'btn',
    text: translateText('Result list'),
    attrs: { type: 'button' },
    on: { click: () => void messageBox(translateText('Result list'), results.length > 0 ? results : translateText('Nothing renamed yet.')) },
  });
  const closeBtn = createEl('button', { cls: 'btn', text: translateText('Close'), attrs: { type: 'button' }, on: { click: () => dialog.close(null) } });

  const body = createEl(
    'div',
    { cls: 'mr-body' },
    form.el,
    createEl(
      'div',
      { cls: 'mr-files-row' },
      createEl('label', { cls: 'lbl', text: translateText('Files (wildcards):') }),
      filesField,
      createEl('span', { cls: 'muted mr-hint', text: translateText('Empty: the marked files. Examples: *.php  img_*.jpg; *.png') }),
      presets.el,
    ),
    table.el,
    createEl('div', { cls: 'mr-foot' }, status, startBtn, undoBtn, resultBtn, closeBtn),
  );

  function setStatus(text: string, kind: StatusKind): void {
    status.textContent = text;
    status.className = kind ? `mr-status ${kind}` : 'mr-status';
  }

  function update(): void {
    const settings = form.read();
    files = filesToRename(filesField.value, ctx);
    const problem = regexProblem(settings);
    rows = planRenames(files, settings, ctx.entries.map((entry) => entry.name), ctx.folder, ctx.rules);
    table.show(files, rows, ctx.location);
    const bad = rows.filter((row) => row.error !== undefined).length;
    const changing = rows.filter((row) => row.to !== row.from).length;
    startBtn.disabled = running || changing === 0 || bad > 0 || problem !== null;
    const record = memory.undo;
    undoBtn.disabled = record === null || record.location !== ctx.location;
    resultBtn.disabled = results.length === 0;
    // a run's own status stays until it ends
    if (running) return;
    if (problem !== null) setStatus(translateText('Regular expression: {err}', { err: problem }), 'bad');
    else if (bad > 0) setStatus(pluralText('{n} name cannot be used (red): fix the mask.', '{n} names cannot be used (red): fix the mask.', bad), 'bad');
    else if (files.length > 0 && changing > 0) setStatus(pluralText("{n} file will be renamed. Press 'Start!' to rename.", "{n} files will be renamed. Press 'Start!' to rename.", changing), '');
    else if (files.length > 0) setStatus(translateText('The new names are the same as the old ones.'), '');
    else setStatus(translateText('No file matches.'), '');
  }

  // Runs `rename`, then lists the folder again and follows the renamed names in `initial`.
  async function renameAndReload(pairs: RenamePair[]): Promise<RenameOutcome> {
    const outcome = await ctx.rename(pairs);
    results = resultLines(outcome.renamed, outcome.errors);
    ctx.entries = await ctx.reload();
    const newNames = new Map(outcome.renamed.map((p) => [p.from, p.to]));
    ctx.initial = ctx.initial.map((name) => newNames.get(name) ?? name);
    return outcome;
  }

  async function guarded(work: () => Promise<[string, StatusKind]>): Promise<void> {
    running = true;
    startBtn.disabled = true;
    let shown: [string, StatusKind];
    try {
      shown = await work();
    } catch (error) {
      shown = [errorText(error), 'bad'];
    }
    running = false;
    // Leaving an edited field fires its change, which would put the preview's status over the outcome.
    form.mask.focus();
    update();
    setStatus(...shown);
  }

  async function start(): Promise<void> {
    if (running || startBtn.disabled) return;
    const settings = form.read();
    const pairs = rows.filter((row) => row.error === undefined && row.to !== row.from).map(({ from, to }) => ({ from, to }));
    await guarded(async () => {
      setStatus(pluralText('Renaming {n} file...', 'Renaming {n} files...', pairs.length), '');
      memory.keepLast(settings);
      const outcome = await renameAndReload(pairs);
      memory.undo = { location: ctx.location, pairs: outcome.renamed };
      const problems = outcome.errors.length;
      if (problems > 0) return [pluralText('Renamed {done}; {n} problem (see Result list).', 'Renamed {done}; {n} problems (see Result list).', problems, { done: outcome.done }), 'bad'];
      if (outcome.cancelled && outcome.done === 0) return [translateText('{verb} cancelled.', { verb: translateText('Renaming') }), ''];
      return [pluralText('{n} file renamed. Undo puts the old names back.', '{n} files renamed. Undo puts the old names back.', outcome.done), 'good'];
    });
  }

  async function undo(): Promise<void> {
    const record = memory.undo;
    if (running || record === null || record.location !== ctx.location) return;
    await guarded(async () => {
      const outcome = await renameAndReload(record.pairs.map((p) => ({ from: p.to, to: p.from })));
      memory.undo = null;
      return [pluralText('Undo: {n} file has its old name again.', 'Undo: {n} files have their old names again.', outcome.done), 'good'];
    });
  }

  // filled before the dialog shows, so the focused mask field starts with its text selected
  form.fill(memory.lastSettings());
  update();
  const dialog = showDialog(translateText('Multi-Rename Tool'), body, {
    cls: 'mr-dlg',
    closeX: true,
    focus: () => form.mask,
    keys: (event) => {
      // Esc stops a run under way (before its progress window shows), never the dialog over it
      if (event.key === 'Escape' && running) {
        ctx.cancel();
        return true;
      }
      const focused = document.activeElement;
      if (event.key === 'Enter' && !(focused instanceof HTMLButtonElement) && !(focused instanceof HTMLSelectElement)) {
        void start();
        return true;
      }
      if (event.key === 'F2') {
        presets.el.focus();
        return true;
      }
      return false;
    },
  });
  await dialog;
  memory.keepLast(form.read());
}
