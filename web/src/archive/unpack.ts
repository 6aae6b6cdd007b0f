// Alt+F9: unpacks the marked archives of the active panel (zip files and .dvx files), or the archive
// the panel is inside, into the other panel's folder. Names found taken there are asked about only once they
// are, as a copy's are; when the form says not to ask, both are kept.

import type { WorkContext } from '../ops/work_context';
import type { FolderLoc, Vfs } from '../fs/vfs';
import { isArchiveName } from '../fs/zip_names';
import { copyItems } from '../ops/copy_items';
import { newResult, type JobContext, type OpResult } from '../ops/job_context';
import { fixedLoc } from '../ops/place';
import { unpackZips } from '../ops/unpack_zips';
import type { PanelView } from '../panels/panel_view';
import { unmarkNames } from '../panels/tab_marks';
import { extOf } from '../ui/format';
import { formDialog, type FormField, type FormValues } from '../ui/form';
import { pluralText, translateText } from '../ui/translate';
import { askPassword } from './archive_questions';
import { destinationInListed, extractInCore, inListedFolder, type CoreDestination } from '../fs/dvx_calls';
import { DvxFs } from '../fs/dvx_fs';
import { dvxExtractAll } from './dvx_jobs';
import { extractAsking, type ExtractedAsked, type ExtractRun } from './extract_asking';
import { runQueuedInto } from './dvx_queue';
import { openArchivePassword } from './open_archives';
import { driveFolder, type DriveFolder } from './panel_drive';

const DESKTOP_ONLY_TEXT = '.dvx archives can only be unpacked by the desktop app, onto a real drive.';

interface MarkedArchives {
  from: FolderLoc;
  zips: string[];
  dvxs: string[];
  to: FolderLoc;
  subFolders: boolean;
  askTaken: boolean;
  // both set whenever there are .dvx files
  dvxFrom: DriveFolder | null;
  dvxTo: DriveFolder | null;
}

function isDvxName(name: string): boolean {
  return extOf(name) === 'dvx';
}

// A .dvx file gets a sub-folder named after it without its extension (its whole name when that
// leaves nothing).
function dvxDestination(to: DriveFolder, name: string, subFolders: boolean): CoreDestination {
  return destinationInListed(to.drive, to.path, subFolders ? [name.replace(/\.dvx$/i, '') || name] : [], to.listed);
}

// Done counts the files the core wrote, as a zip's unpack counts the files it copied.
function countFiles(result: OpResult, work: () => Promise<ExtractedAsked>): () => Promise<string[]> {
  return async () => {
    const { warnings, files, skipped } = await work();
    result.done += files;
    result.skipped += skipped;
    return warnings;
  };
}

// The zip engine asks about each taken name itself, unless the form said to keep both.
function zipJob(job: JobContext, askTaken: boolean): JobContext {
  return askTaken ? job : { ...job, conflict: async () => 'renameAll' };
}

async function unpackOpenDvx(job: JobContext, dvx: DvxFs, title: string, to: DriveFolder, askTaken: boolean): Promise<OpResult> {
  const result = newResult();
  job.progress({ file: title, done: 0, total: 1, bytesDone: 0, bytesTotal: 0 });
  const run: ExtractRun = (overwrite, names) => extractInCore({ ...dvx.q(), ...destinationInListed(to.drive, to.path, [], to.listed), names, strip: '', overwrite }, job);
  await runQueuedInto(result, job, countFiles(result, () => extractAsking(run, askTaken)));
  return result;
}

async function unpackOpenZip(job: JobContext, zip: Vfs, to: FolderLoc, askTaken: boolean): Promise<OpResult> {
  const names = (await zip.list([])).map((entry) => entry.name);
  return copyItems({ vfs: zip, path: [] }, names, to, zipJob(job, askTaken));
}

// Zip files first, then each .dvx file in turn; one that fails does not stop the others, a cancel does.
// An archive a panel holds open is unpacked with the password it was opened with.
async function unpackMarked(ctx: WorkContext, job: JobContext, marked: MarkedArchives): Promise<OpResult> {
  const { zips, dvxs, dvxFrom: from, dvxTo: to } = marked;
  const result = zips.length > 0 ? await unpackZips(marked.from, zips, marked.to, marked.subFolders, zipJob(job, marked.askTaken)) : newResult();
  if (!from || !to) return result;
  for (const [index, name] of dvxs.entries()) {
    if (result.cancelled || job.cancelled()) {
      result.cancelled = true;
      break;
    }
    job.progress({ file: name, done: index, total: dvxs.length, bytesDone: 0, bytesTotal: 0 });
    const destination = dvxDestination(to, name, marked.subFolders);
    const archive = inListedFolder(from.drive, from.path, name, from.listed);
    // what the taken names are extracted with again opens the archive as the first pass did
    let known = openArchivePassword([ctx.active.navigation, ctx.other().navigation], from.drive.drive, archive.path);
    const run: ExtractRun = async (overwrite, names) => {
      const { password, answer } = await dvxExtractAll(archive, destination, overwrite, { known, ask: (retry) => askPassword(name, retry) }, job, names);
      known = password;
      return answer;
    };
    await runQueuedInto(result, job, countFiles(result, () => extractAsking(run, marked.askTaken)), `${name}: `);
  }
  return result;
}

function unpackForm(intro: string, subFolders: boolean | null): Promise<FormValues | null> {
  const fields: FormField[] = [];
  if (subFolders !== null) fields.push({ name: 'sub', label: translateText('Create a sub-folder for each archive'), type: 'checkbox', value: subFolders });
  fields.push({ name: 'ok', label: translateText('Existing files: you will be asked what to do'), type: 'checkbox', value: true });
  return formDialog(translateText('Unpack (Alt+F9)'), intro, fields, { ok: translateText('Unpack') });
}

async function runAndReport(ctx: WorkContext, body: (job: JobContext) => Promise<OpResult>): Promise<void> {
  const result = await ctx.ops.runOp('Unpacking', body, { bg: true });
  await ctx.refreshBoth();
  ctx.ops.report('Unpacked', result);
}

// With no archive marked: the archive the panel is inside, whichever of its folders the panel shows.
async function unpackOpen(ctx: WorkContext, source: PanelView, target: PanelView): Promise<void> {
  if (source.tab.frames.length < 2) {
    ctx.toast(translateText('Select one or more archives first (zip, .dvx).'), 'error');
    return;
  }
  const { vfs, title } = source.tab.frame;
  const to = driveFolder(target);
  const toLoc = fixedLoc(target);
  if (vfs instanceof DvxFs && !to) {
    ctx.toast(translateText(DESKTOP_ONLY_TEXT), 'error');
    return;
  }
  const values = await unpackForm(translateText('Unpack the open archive "{name}"\ninto {to}', { name: title, to: target.describeLoc() }), null);
  if (!values) return;
  const askTaken = values.ok === true;
  if (vfs instanceof DvxFs && to) await runAndReport(ctx, (job) => unpackOpenDvx(job, vfs, title, to, askTaken));
  else await runAndReport(ctx, (job) => unpackOpenZip(job, vfs, toLoc, askTaken));
}

export async function unpack(ctx: WorkContext): Promise<void> {
  const source = ctx.active;
  const target = ctx.other();
  const archives = source.targets().filter(isArchiveName);
  if (archives.length === 0) return unpackOpen(ctx, source, target);
  const dvxs = archives.filter(isDvxName);
  const [dvxFrom, dvxTo] = [driveFolder(source), driveFolder(target)];
  const [from, to, sourceTab] = [fixedLoc(source), fixedLoc(target), source.tab];
  if (dvxs.length > 0 && (!dvxFrom || !dvxTo)) {
    ctx.toast(translateText(DESKTOP_ONLY_TEXT), 'error');
    return;
  }
  const intro = pluralText('Unpack {n} archive\ninto {to}', 'Unpack {n} archives\ninto {to}', archives.length, { to: target.describeLoc() });
  const values = await unpackForm(intro, archives.length > 1);
  if (!values) return;
  const marked: MarkedArchives = {
    from,
    zips: archives.filter((name) => !isDvxName(name)),
    dvxs,
    to,
    subFolders: values.sub === true,
    askTaken: values.ok === true,
    dvxFrom,
    dvxTo,
  };
  source.change((tab) => unmarkNames(tab, archives), sourceTab);
  await runAndReport(ctx, (job) => unpackMarked(ctx, job, marked));
}
