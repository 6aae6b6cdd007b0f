// Reading a file for the editor, with its questions: a large file, a binary one and one that is not UTF-8
// may be declined before anything is shown. The size comes from `stat`, so a declined large file is never
// read.

import { fileStamp, type FileStamp, type FsPath, type Vfs } from '../fs/vfs';
import { buttonBox, messageBox } from '../ui/boxes';
import { errorText } from '../ui/errors';
import { groupDigits } from '../ui/format';
import { translateText } from '../ui/translate';
import { looksBinary, viewLimit } from './text_bytes';
import { readFileText, type FileText } from './text_form';

// What a file was on disk when the editor read or wrote it (its size, time and version), or null for no file: a
// save first checks that the file is still so, and otherwise asks.
export type DiskStamp = FileStamp | null;

// The stamp of a file whose state on disk is not known: it matches no file.
export const UNKNOWN_STAMP: FileStamp = { size: -1, mtime: -1 };

export interface LoadedFile extends FileText {
  stamp: DiskStamp;
}

function editAnyway(title: string, message: string, cancelIsDefault: boolean): Promise<boolean | null> {
  return buttonBox(title, message, [
    { label: translateText('Edit anyway'), value: true, primary: !cancelIsDefault },
    { label: translateText('Cancel'), value: false, primary: cancelIsDefault },
  ]);
}

async function readAfterQuestions(vfs: Vfs, path: FsPath, name: string): Promise<LoadedFile | null> {
  const entry = await vfs.stat(path);
  const size = entry?.size ?? 0;
  if (size > viewLimit) {
    const message = translateText('"{name}" is {n} bytes. Editing big files can be slow.', { name, n: groupDigits(size) });
    if ((await editAnyway(translateText('Large file'), message, false)) !== true) return null;
  }
  const bytes = new Uint8Array(await (await vfs.read(path)).arrayBuffer());
  const binary = looksBinary(bytes);
  if (binary) {
    const message = translateText('"{name}" looks like a binary file. Editing it as text can corrupt it.', { name });
    if ((await editAnyway(translateText('Binary file'), message, true)) !== true) return null;
  }
  // Bytes that are not those the stamp describes (the file changed while it was read) make the next save ask.
  const stamp = entry && bytes.length === entry.size ? fileStamp(entry) : UNKNOWN_STAMP;
  const file = { ...readFileText(bytes), stamp };
  // A binary file the user chose to edit is asked about once.
  if (file.form.charset !== 'utf-8' && !binary) {
    const message = translateText('"{name}" is not UTF-8 text. It opens as Latin-1, and the bytes you do not change are saved as they were.', { name });
    if ((await editAnyway(translateText('Not UTF-8 text'), message, false)) !== true) return null;
  }
  return file;
}

// The file's text and form, or null when the user declined or the file could not be read (after saying why).
export async function loadForEditing(vfs: Vfs, path: FsPath, name: string): Promise<LoadedFile | null> {
  try {
    return await readAfterQuestions(vfs, path, name);
  } catch (error) {
    await messageBox(translateText('Cannot open'), errorText(error));
    return null;
  }
}
