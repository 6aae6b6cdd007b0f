// The answers to a taken target name, shared by copy, import and pack: what one answer does to the file
// met, and which answers go on deciding every later taken name of the same call without asking.

import type { FsPath, Vfs } from '../fs/vfs';
import type { ConflictChoice } from '../ui/file_exists';
import { keepBothName } from '../fs/names';

// What happens to one file whose target name is taken.
export type ExistsAction = 'write' | 'skip' | 'keepBoth' | 'cancel';

// An answer that holds for the rest of the call.
export type StickyAnswer = 'overwrite' | 'skip' | 'older' | 'rename';

const STICKY: Partial<Record<ConflictChoice, StickyAnswer>> = {
  overwriteAll: 'overwrite',
  skipAll: 'skip',
  older: 'older',
  renameAll: 'rename',
};

// `newer`: the new file's time is later than the existing target's (the same time is not newer).
export function existsAction(answer: ConflictChoice | StickyAnswer, newer: boolean): ExistsAction {
  switch (answer) {
    case 'overwrite':
    case 'overwriteAll':
      return 'write';
    case 'older':
      return newer ? 'write' : 'skip';
    case 'rename':
    case 'renameAll':
      return 'keepBoth';
    case 'cancel':
      return 'cancel';
    default:
      return 'skip';
  }
}

// The answers of one call: a sticky answer, once given, decides every later taken name.
export class ExistsAnswers {
  private sticky: StickyAnswer | null = null;

  // What the sticky answer does to a file; null while there is none, so the file needs a question.
  held(newer: boolean): ExistsAction | null {
    return this.sticky === null ? null : existsAction(this.sticky, newer);
  }

  // The sticky answer's action, else the action of the answer asked for, which may become sticky.
  async decide(ask: () => Promise<ConflictChoice>, newer: boolean): Promise<ExistsAction> {
    const held = this.held(newer);
    if (held !== null) return held;
    const answer = await ask();
    this.sticky = STICKY[answer] ?? null;
    return existsAction(answer, newer);
  }
}

// The first free numbered form of `name` in the folder.
export async function keepBothIn(vfs: Vfs, folder: FsPath, name: string): Promise<string> {
  return keepBothName(name, async (candidate) => (await vfs.stat([...folder, candidate])) !== null);
}
