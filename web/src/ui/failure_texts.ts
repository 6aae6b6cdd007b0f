// The one place where the core's failures become the texts the user reads: the English text of each kind,
// the key of its translation, with the kind's parameters as placeholders. A kind without a text here is
// shown as the sentence it carries (`text`: the system's or the archiver's own words).

import type { CoreFailure, FailureKind } from '../shell/core_failure';
import { shownText } from './shown_text';
import { translateText } from './translate';

export const FAILURE_TEXTS: Readonly<Record<FailureKind, string | null>> = {
  cancelled: 'Cancelled',
  passwordNeeded: null,
  wrongPassword: null,
  archiveDamaged: 'The archive is damaged: a part of it is missing or has been changed.',
  notFound: 'Not found',
  accessDenied: 'Access denied',
  exists: 'Already exists',
  notEmpty: 'The folder is not empty',
  readOnly: 'The drive is read-only',
  diskFull: 'The disk is full',
  busy: 'The file is in use by another program',
  tooLarge: 'File too large',
  invalidName: 'Invalid name: {name}',
  dotName: '"." is not a name of a file or folder',
  invalidPath: 'Invalid path',
  isFolder: 'Is a folder',
  folderInTheWay: 'A folder with this name exists',
  danglingLink: 'The link points to a missing file',
  driveRoot: 'Refusing to delete a drive root',
  driveChanged: 'The drive {drive}: changed; the panel was reloaded',
  shortPassword: 'The password needs at least 8 characters.',
  sameFile: 'The source and the target are the same file',
  noDrive: 'The system cannot find the drive specified ({drive}:).',
  notOnDrive: '{path} is not on a known drive.',
  cannotOpen: 'Cannot open {target}: {text}',
  notAWebLink: 'Only http(s) links can be opened',
  cannotRun: 'Cannot run "{line}": {text}',
  noTerminal: 'Cannot open a terminal: {text}; tried {tried}',
  noTrash: 'Cannot move to the recycle bin: {text}. Use Shift+Delete to delete permanently.',
  noMemory: 'Not enough memory to read "{name}"',
  readCut: 'The file could not be read to its end.',
  nothingMatched: 'No files match the given names.',
  archiveFailed: 'Archive error: {text}',
  fileInTheWay: 'A file with this name exists',
  itemIsFolder: '"{name}" is a folder',
  itemIsFile: '"{name}" is a file, not a folder',
  desktopOnly: 'Only the desktop app can do this.',
  zipWorkerStopped: 'The zip worker stopped',
  coreRefused: 'The core refused the call ({status})',
  brokenReply: "The core's answer could not be read",
  cutReply: 'The core ended its answer early',
  windowSilent: 'The window did not answer {command}: {text}',
  sourceChanged: 'The file changed while it was being copied',
  folderReplaced: 'A folder on the way was replaced by a link or a file',
  oldKept: 'The file could not be written; its old content is kept in {name}',
  indexTooLarge: 'This archive lists too many entries to be opened as a folder. Unpack it with Alt+F9.',
  other: null,
};

// Parameters are shown as text, names with their undecodable bytes as U+FFFD.
export function failureText(failure: CoreFailure): string {
  const shown: Record<string, string> = {};
  for (const [key, value] of Object.entries(failure.params)) shown[key] = shownText(String(value));
  const key = FAILURE_TEXTS[failure.kind];
  return key === null ? shown.text ?? failure.kind : translateText(key, shown);
}
