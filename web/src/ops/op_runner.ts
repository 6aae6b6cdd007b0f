// How the application runs its long operations: modally behind a progress dialog that comes up
// after 250 ms, or as a job window that may go to the background; how it tells the outcome; and its
// busy state, during which the keyboard only cancels or sends a job to the background.

import { restoredWrites } from '../fs/restored_writes';
import type { ToastKind } from '../panels/panel_host';
import { messageBox } from '../ui/boxes';
import { fileExistsDialog } from '../ui/file_exists';
import { progressDialog, type ProgressController } from '../ui/progress';
import { pluralText, translateText } from '../ui/translate';
import type { ConflictHandler, JobContext, JobProgress, OpResult } from './job_context';
import { foregroundJobs, runJob, type JobOutcome } from './jobs';

export type ToastFn = (text: string, kind?: ToastKind) => void;

const DIALOG_AFTER_MS = 250;
const LISTED_PROBLEMS = 14;
// A cancel names the job that stopped, not the outcome its report would have named ("Packing cancelled.").
const CANCELLED_JOBS: Readonly<Record<string, string>> = {
  Packed: 'Packing',
  Unpacked: 'Unpacking',
  Deleted: 'Deleting',
  'Moved to recycle bin': 'Deleting',
  Copied: 'Copying',
  Moved: 'Moving',
  Imported: 'Importing',
};

function isOpResult(value: unknown): value is OpResult {
  return typeof value === 'object' && value !== null && Array.isArray((value as OpResult).errors);
}

// A write a crash cut off that the core undid (or left, keeping its old content) while the job ran (in a folder
// the job wrote into, or by another run of the program) is one of the job's problems: the save of that file did
// not happen. So is a file the job wrote in place without crash protection.
function withRestoredWrites<T>(body: (ctx: JobContext) => Promise<T>): (ctx: JobContext) => Promise<T> {
  return async (ctx) => {
    const result = await body(ctx);
    if (isOpResult(result)) {
      const restored = await restoredWrites();
      result.errors.push(...restored.lines);
      // the job's report, which lists them, follows at once
      restored.shown();
    }
    return result;
  };
}

// Closing the question with Esc stops the whole operation.
export const askConflict: ConflictHandler = async (name, source, existing) =>
  (await fileExistsDialog(name, source, existing)) ?? 'cancel';

export class OpRunner {
  modalBusy = false;
  // Cancels the running modal operation; does nothing when there is none.
  cancelOp: () => void = () => {};

  constructor(private readonly toast: ToastFn) {}

  get busy(): boolean {
    return this.modalBusy || foregroundJobs().length > 0;
  }

  // A key while busy: Esc cancels the newest foreground job (else the modal operation), F2 sends that
  // job to the background; nothing else acts.
  busyKey(combo: string): void {
    const newest = foregroundJobs().at(-1);
    if (combo === 'Esc') {
      if (newest) newest.cancel();
      else this.cancelOp();
    } else if (combo === 'F2') {
      newest?.sendToBackground();
    }
  }

  // `verb` is English; it titles the window in the user's language. The progress dialog comes up once the
  // run passes 250 ms, however seldom the body reports, with the latest report; never over a question of the run.
  async runOp<T>(verb: string, work: (ctx: JobContext) => Promise<T>, options: { bg?: boolean } = {}): Promise<T> {
    const body = withRestoredWrites(work);
    if (options.bg) return (await this.runBg(verb, body)).result;
    let cancelled = false;
    let dialog = null as ProgressController | null;
    let latest = null as JobProgress | null;
    let due = false;
    let questions = 0;
    const showWhenDue = () => {
      if (dialog || !due || questions > 0 || cancelled) return;
      dialog = progressDialog(translateText(verb));
      if (latest) dialog.update(latest);
    };
    const timer = setTimeout(() => {
      due = true;
      showWhenDue();
    }, DIALOG_AFTER_MS);
    this.modalBusy = true;
    this.cancelOp = () => (cancelled = true);
    const ctx: JobContext = {
      cancelled: () => cancelled || dialog?.cancelled() === true,
      progress: (p) => {
        latest = p;
        if (dialog) dialog.update(p);
        else showWhenDue();
      },
      conflict: async (...question) => {
        questions++;
        try {
          return await askConflict(...question);
        } finally {
          questions--;
          showWhenDue();
        }
      },
    };
    try {
      return await body(ctx);
    } finally {
      clearTimeout(timer);
      dialog?.close();
      this.modalBusy = false;
      this.cancelOp = () => {};
    }
  }

  runBg<T>(verb: string, body: (ctx: JobContext) => Promise<T>): Promise<JobOutcome<T>> {
    return runJob(translateText(verb), body, askConflict);
  }

  // Problems win over a cancel; the box lists the first fourteen.
  report(verb: string, result: OpResult): void {
    const shownVerb = translateText(verb);
    const problems = result.errors.length;
    if (problems > 0) {
      const lines = result.errors.slice(0, LISTED_PROBLEMS);
      if (problems > LISTED_PROBLEMS) lines.push(translateText('... and {n} more', { n: problems - LISTED_PROBLEMS }));
      void messageBox(pluralText('{verb}: {n} problem', '{verb}: {n} problems', problems, { verb: shownVerb }), lines);
    } else if (result.cancelled) {
      this.toast(translateText('{verb} cancelled.', { verb: translateText(CANCELLED_JOBS[verb] ?? verb) }));
    } else {
      let text = pluralText('{verb}: {n} item', '{verb}: {n} items', result.done, { verb: shownVerb });
      if (result.skipped !== 0) text += translateText(', {n} skipped', { n: result.skipped });
      this.toast(text + '.');
    }
  }
}
