// Alt+F5: packs the active panel's items into a new .dvx or zip file in the other panel's folder. A
// .dvx archive needs desktop drives on both sides; everywhere else the form offers only a zip.

import type { WorkContext } from '../ops/work_context';
import { lastName, type FolderLoc } from '../fs/vfs';
import { newResult, type JobContext, type OpResult } from '../ops/job_context';
import { keepBothName, baseName } from '../fs/names';
import { validName } from '../fs/valid_name';
import { packZip } from '../ops/pack_zip';
import { fixedLoc } from '../ops/place';
import type { PanelView } from '../panels/panel_view';
import { focusName } from '../panels/tab_cursor';
import { unmarkNames } from '../panels/tab_marks';
import { buttonBox } from '../ui/boxes';
import { formDialog, promptBox, type FormControl, type FormValues } from '../ui/form';
import { pluralText, translateText } from '../ui/translate';
import { inListedFolder, type DvxProgress } from '../fs/dvx_calls';
import { dvxCreate } from './dvx_jobs';
import { runQueuedInto } from './dvx_queue';
import { driveFolder, type DriveFolder } from './panel_drive';

type Format = 'dvx' | 'zip';

const LEVELS: readonly { value: string; label: string }[] = [
  { value: '5', label: 'Maximum (LZMA2 / PPMd, slowest)' },
  { value: '4', label: 'High (zstd 15 + Office / PDF recompression)' },
  { value: '3', label: 'Medium (zstd 9)' },
  { value: '2', label: 'Fast (zstd 3)' },
  { value: '1', label: 'Fastest (zstd 1)' },
  { value: '0', label: 'Store (no compression)' },
];
const DEFAULT_LEVEL = '5';
const MIN_PASSWORD_LENGTH = 8;
const PHASE_TEXTS: Readonly<Record<number, string>> = { 1: 'Scanning...', 3: 'Finishing...' };

interface PackChoice {
  name: string;
  format: Format;
  level: string;
  password: string;
}

function storedLevel(ctx: WorkContext): string {
  const stored = ctx.settings.get<unknown>('dvxLevel', DEFAULT_LEVEL);
  return LEVELS.some((level) => level.value === stored) ? (stored as string) : DEFAULT_LEVEL;
}

// One item gives its own base name; several the folder's name, or "archive" at the top.
function proposedName(panel: PanelView, items: readonly string[]): string {
  return items.length === 1 ? baseName(items[0]) : lastName(panel.loc.path) || 'archive';
}

// While the form is open: the name follows the chosen format, and only a .dvx has levels and passwords.
function withExtension(name: string, format: Format): string {
  if (name.toLowerCase().endsWith(`.${format}`)) return name;
  return name.replace(/\.(zip|dvx)$/i, '') + `.${format}`;
}

// The name as packed: a zip may also end in .jar or .cbz.
function finalName(typed: string, format: Format): string {
  const name = typed.trim();
  const endings = format === 'dvx' ? ['.dvx'] : ['.zip', '.jar', '.cbz'];
  return endings.some((ending) => name.toLowerCase().endsWith(ending)) ? name : `${name}.${format}`;
}

// Rewrites the name only when the format changes, so that typing in the name field is never disturbed.
function formatFollower(): (values: FormValues, controls: Record<string, FormControl>) => void {
  let shown: unknown = 'dvx';
  return (values, controls) => {
    const format = values.fmt as Format;
    controls.level.disabled = format !== 'dvx';
    controls.pwd.disabled = format !== 'dvx';
    if (format === shown) return;
    shown = format;
    controls.name.value = withExtension(String(values.name), format);
  };
}

async function packForm(ctx: WorkContext, items: readonly string[], dvxPossible: boolean): Promise<PackChoice | null> {
  const source = ctx.active;
  const proposed = proposedName(source, items);
  const intro = pluralText('Pack {n} item from {from}\ninto {to}', 'Pack {n} items from {from}\ninto {to}', items.length, {
    from: source.describeLoc(),
    to: ctx.other().describeLoc(),
  });
  const nameField = { name: 'name', label: translateText('Archive name:'), type: 'text' as const, value: `${proposed}.${dvxPossible ? 'dvx' : 'zip'}`, select: 'base' as const };
  if (!dvxPossible) {
    const values = await formDialog(translateText('Pack (Alt+F5)'), intro, [nameField], { ok: translateText('Pack') });
    return values && { name: String(values.name), format: 'zip', level: '', password: '' };
  }
  const fields = [
    nameField,
    {
      name: 'fmt', label: translateText('Format:'), type: 'select' as const, value: 'dvx',
      options: [
        { value: 'dvx', label: translateText('.dvx (Dorvex: best compression, optional encryption)') },
        { value: 'zip', label: translateText('.zip (opens everywhere)') },
      ],
    },
    {
      name: 'level', label: translateText('Compression (.dvx):'), type: 'select' as const, value: storedLevel(ctx),
      options: LEVELS.map((level) => ({ value: level.value, label: translateText(level.label) })),
    },
    { name: 'pwd', label: translateText('Password (.dvx, optional, at least 8 characters):'), type: 'password' as const, value: '' },
  ];
  // a password too short is said in the form, which keeps what was typed
  const problem = (values: FormValues) =>
    values.fmt === 'dvx' && values.pwd !== '' && String(values.pwd).length < MIN_PASSWORD_LENGTH ? translateText('The password needs at least 8 characters.') : null;
  const values = await formDialog(translateText('Pack (Alt+F5)'), intro, fields, { ok: translateText('Pack'), onChange: formatFollower(), problem });
  if (!values) return null;
  return { name: String(values.name), format: values.fmt as Format, level: String(values.level), password: String(values.pwd) };
}

// null when the user cancels; else whether to write over the file, and the name to write.
async function settleName(folder: FolderLoc, name: string): Promise<{ name: string; overwrite: boolean } | null> {
  const { vfs, path } = folder;
  const exists = async (candidate: string) => (await vfs.stat([...path, candidate])) !== null;
  if (!(await exists(name))) return { name, overwrite: false };
  const text = `${translateText('"{name}" already exists.', { name })} ${translateText('Replace it, or keep it and give the new archive a numbered name?')}`;
  const choice = await buttonBox<'rename' | 'overwrite' | null>(translateText('File exists'), text, [
    { label: translateText('Keep both'), value: 'rename', primary: true, key: 'b' },
    { label: translateText('Overwrite'), value: 'overwrite', danger: true, key: 'o' },
    { label: translateText('Cancel'), value: null },
  ]);
  if (choice === null) return null;
  return choice === 'overwrite' ? { name, overwrite: true } : { name: await keepBothName(name, exists), overwrite: false };
}

// The password to use ("" for none), or null when the second typing differs or is closed.
async function confirmPassword(ctx: WorkContext, password: string): Promise<string | null> {
  if (password === '') return password;
  const again = await promptBox(translateText('Password'), translateText('Type the password again:'), '', { password: true, ok: translateText('OK') });
  if (again === null) return null;
  if (again !== password) {
    ctx.toast(translateText('The passwords do not match.'), 'error');
    return null;
  }
  return password;
}

function progressLine(archiveName: string, phase: number): string {
  return `${archiveName}  -  ${translateText(PHASE_TEXTS[phase] ?? 'Compressing...')}`;
}

async function packDvx(job: JobContext, from: DriveFolder, items: readonly string[], to: DriveFolder, name: string, level: number, password: string): Promise<OpResult> {
  const result = newResult();
  // each source, and the archive, only in the folder its panel listed when the command began
  const sources = items.map((item) => inListedFolder(from.drive, from.path, item, from.listed));
  let filesDone = 0;
  const onProgress = (p: DvxProgress) => {
    filesDone = p.filesDone;
    job.progress({ file: progressLine(name, p.phase), done: p.filesDone, total: p.filesTotal, bytesDone: p.done, bytesTotal: p.total });
  };
  const create = () => dvxCreate(inListedFolder(to.drive, to.path, name, to.listed), sources, level, password || null, onProgress, job);
  if (await runQueuedInto(result, job, create)) result.done = filesDone || items.length;
  return result;
}

export async function pack(ctx: WorkContext): Promise<void> {
  const source = ctx.active;
  const target = ctx.other();
  const items = source.targets();
  if (items.length === 0) return;
  const from = driveFolder(source);
  const to = driveFolder(target);
  const [zipFrom, zipTo] = [fixedLoc(source), fixedLoc(target)];
  const [sourceTab, targetTab] = [source.tab, target.tab];
  const choice = await packForm(ctx, items, from !== null && to !== null);
  if (!choice) return;
  const typedName = finalName(choice.name, choice.format);
  const problem = validName(typedName, zipTo.vfs);
  if (problem) {
    ctx.toast(problem, 'error');
    return;
  }
  const settled = await settleName(zipTo, typedName);
  if (!settled) return;
  const { name, overwrite } = settled;
  let body: (job: JobContext) => Promise<OpResult>;
  if (choice.format === 'dvx' && from && to) {
    const password = await confirmPassword(ctx, choice.password);
    if (password === null) return;
    ctx.settings.set('dvxLevel', choice.level);
    body = (job) => packDvx(job, from, items, to, name, Number(choice.level), password);
  } else {
    body = (job) => packZip(zipFrom, items, zipTo, name, job, { overwrite });
  }
  source.change((tab) => unmarkNames(tab, items), sourceTab);
  const { result, background } = await ctx.ops.runBg('Packing', body);
  await ctx.refreshBoth();
  if (!background) target.change((tab) => focusName(tab, name), targetTab);
  ctx.ops.report('Packed', result);
}
