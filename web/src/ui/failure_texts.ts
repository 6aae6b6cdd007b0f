// The one place where the core's failures become the texts the user reads: the English text of each kind,
// the key of its translation, with the kind's parameters as placeholders. Every kind has its text: the core
// sends no sentence of its own. A parameter `reason` is a failure itself, shown by its own text; a list
// parameter (the names of items) is shown joined.

import { coreFailure, type CoreFailure, type FailureKind } from '../shell/core_failure';
import { shownText } from './shown_text';
import { translateText } from './translate';

export const FAILURE_TEXTS: Readonly<Record<FailureKind, string>> = {
  cancelled: 'Cancelled',
  passwordNeeded: 'This archive is encrypted: it needs its password.',
  wrongPassword: 'Wrong password, or the archive was changed.',
  archiveDamaged: 'The archive is damaged: a part of it is missing or has been changed.',
  notFound: 'Not found',
  accessDenied: 'Access denied',
  exists: 'Already exists',
  notEmpty: 'The folder is not empty',
  readOnly: 'The drive is read-only',
  diskFull: 'The disk is full',
  storageFull: 'The browser storage is full',
  busy: 'The file is in use by another program',
  tooLarge: 'File too large',
  invalidName: 'Invalid name: {name}',
  dotName: '"." is not a name of a file or folder',
  reservedName: '"{name}" cannot be used here: names ending in .crswap are the browser\'s own',
  reservedFolder: '"{name}" cannot be used here: the program writes its new files in a folder of that name',
  invalidPath: 'Invalid path',
  isFolder: 'Is a folder',
  folderInTheWay: 'A folder with this name exists',
  danglingLink: 'The link points to a missing file',
  driveRoot: 'Refusing to delete a drive root',
  driveChanged: 'The drive {drive}: changed; the panel was reloaded',
  shortPassword: 'The password needs at least 8 characters.',
  sameFile: 'The source and the target are the same file',
  changedOnDisk: '"{name}" was changed on disk after it was opened here; nothing was written to it.',
  noDrive: 'The system cannot find the drive specified ({drive}:).',
  notResponding: '{path} is not responding',
  notOnDrive: '{path} is not on a known drive.',
  cannotOpen: 'Cannot open {target}: {reason}',
  notAWebLink: 'Only http(s) links can be opened',
  cannotRun: 'Cannot run "{line}": {reason}',
  noTerminal: 'Cannot open a terminal: {reason}; tried {tried}',
  noTrash: 'Cannot move to the recycle bin: {reason}. Use Shift+Delete to delete permanently.',
  noMemory: 'Not enough memory to read "{name}"',
  readCut: 'The file could not be read to its end.',
  nothingMatched: 'No files match the given names.',
  archiveFailed: "The archiver failed; the program's log tells why.",
  fileInTheWay: 'A file with this name exists',
  itemIsFolder: '"{name}" is a folder',
  itemIsFile: '"{name}" is a file, not a folder',
  desktopOnly: 'Only the desktop app can do this.',
  zipWorkerStopped: 'The zip worker stopped',
  splitZip: 'This zip is one part of a zip split over several files. Join the parts into one zip (zip -s 0) to open it.',
  coreRefused: 'The core refused the call ({status})',
  brokenReply: "The core's answer could not be read",
  cutReply: 'The core ended its answer early',
  windowSilent: 'The window did not answer {command}.',
  sourceChanged: 'The file changed while it was being copied',
  folderReplaced: 'A folder on the way was replaced by a link or a file',
  oldKept: 'The file could not be written; its old content is kept in {name}',
  changedAfterCrash: 'The file was changed after a crash cut off its write; its old content is kept in {name}',
  notPutBack: 'The file could not be written back after a crash cut off its write: it stays as the crash left it, named {names}; its old content is kept in {name}',
  writtenUnprotected: 'Written without crash protection: the journal of writes in place could not be written ({reason})',
  mayBeCutOff: 'A crash may have cut off the write of this file, which went without crash protection; its old content is kept in {name}',
  indexTooLarge: 'This archive lists too many entries to be opened as a folder. Unpack it with Alt+F9.',
  nameTooLong: 'The name is too long',
  linkLoop: 'Too many links in a row (a link may lead to itself)',
  ioError: 'Input/output error: the drive could not be read or written',
  invalidArgument: 'The file system refused the request (invalid argument)',
  crossDevice: 'Not possible across drives',
  textBusy: 'The file is a program that is running',
  tooManyLinks: 'Too many links to this file or folder',
  systemError: 'System error {error}',
  coreFault: 'Internal error of the core: {detail}',
  notAnArchive: 'This is not a .dvx archive, or it is cut short.',
  archiveTooNew: 'This archive was made by a newer version and cannot be read here.',
  entryDamaged: 'The archive is damaged at "{entry}".',
  unpackStopped: 'The archive is damaged at "{entry}": the unpack stopped there. Not unpacked: {count} ({names})',
  unpackStoppedUnread:
    'The archive is damaged at "{entry}": the unpack stopped there, and the rest of the archive cannot be read. Not unpacked: at least {count} ({names})',
  unpackedBeforeDamage: 'Unpacked before the damage was found, perhaps under wrong names: {count} ({names}). {reason}',
  keyDerivationFailed: 'The key could not be made from the password (too little memory?).',
  changedWhilePacked: '"{name}" changed while it was being packed; no archive was made.',
  cannotReadItem: 'Cannot read "{name}": {reason}',
  linkSkipped: '"{name}" is a symbolic link and was not packed',
  specialSkipped: '"{name}" is not a regular file (a pipe, socket or device) and was not packed',
  nameTooLongSkipped: 'The name of "{name}" is too long for the archive; it was not packed',
  nameTooLongFolderSkipped:
    'The name of the folder "{name}" is too long for the archive; neither it nor anything in it was packed. Not packed below it: {count}',
  sourceNotFound: '"{name}" was not found',
  noEntryName: '"{name}" gives no name to store; it was not packed',
  unsafeEntry: '"{name}" was not unpacked: its name would lead outside the folder',
  linkOnPath: '"{name}" was not unpacked: a symbolic link is in its way',
  cannotWriteItem: 'Cannot write "{name}": {reason}',
  existsSkipped: '"{name}" exists already and was skipped',
  notInArchive: '"{name}" is not in the archive',
  tooLargeToHold: '"{name}" is too large for the page to hold ({size} bytes, at most {limit}).',
  trashUnsupported: 'This drive has no recycle bin',
  programEnded: '{program} ended with status {status}',
  programStopped: '{program} was stopped by signal {signal}',
};

// Parameters are shown as text, names with their undecodable bytes as U+FFFD.
function shownParam(value: unknown): string {
  if (Array.isArray(value)) return value.map(shownParam).join(', ');
  if (value !== null && typeof value === 'object' && 'kind' in value) {
    const { kind, ...params } = value as { kind: FailureKind };
    return failureText(coreFailure(kind, params));
  }
  return shownText(String(value));
}

export function failureText(failure: CoreFailure): string {
  const shown: Record<string, string> = {};
  for (const [key, value] of Object.entries(failure.params)) shown[key] = shownParam(value);
  return translateText(FAILURE_TEXTS[failure.kind] ?? failure.kind, shown);
}
