// Small files written whole share requests: the writes started in one turn of the event loop go to the core
// together (fs_write_files), as small copies between desktop drives share theirs, so that many small files
// cost a few requests instead of one each. Each write settles with its own answer.

import { failureFrom } from '../shell/core_failure';
import { callFs } from './core_calls';
import type { DesktopDrive } from './dvx_calls';
import type { FileStamp, FsPath } from './vfs';

// Files up to this size may travel together; a larger one goes alone, in pieces.
export const SMALL_FILE = 256 * 1024;
// Well inside the core's cap on a raw body, and a header the server takes.
const MOST_BYTES = 4 * 1024 * 1024;
const MOST_HEADER = 32 * 1024;

// What the core keeps of one small file besides its bytes, as fs_write's header names them.
export interface SmallFileFields {
  path: FsPath;
  root?: number;
  listed?: string;
  mtime: number;
  mode?: number;
  link?: true;
  replace?: false;
  base?: FileStamp;
}

// How a kept taken name comes back: the entry there (null when it went away meanwhile).
export type SmallWriteAnswer = { exists: unknown } | null;

interface Waiting {
  fields: SmallFileFields & { size: number };
  text: string;
  bytes: Uint8Array;
  resolve(answer: SmallWriteAnswer): void;
  reject(error: unknown): void;
}

export class SmallWrites {
  private queue: Waiting[] = [];
  private bytes = 0;
  private headerLength = 0;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly drive: DesktopDrive) {}

  write(fields: SmallFileFields, bytes: Uint8Array): Promise<SmallWriteAnswer> {
    const described = { ...fields, size: bytes.length };
    const text = JSON.stringify(described);
    const length = encodeURIComponent(text).length + 1;
    if (this.queue.length > 0 && (this.bytes + bytes.length > MOST_BYTES || this.headerLength + length > MOST_HEADER)) this.send();
    return new Promise((resolve, reject) => {
      this.queue.push({ fields: described, text, bytes, resolve, reject });
      this.bytes += bytes.length;
      this.headerLength += length;
      this.timer ??= setTimeout(() => this.send(), 0);
    });
  }

  private send(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    const files = this.queue;
    this.queue = [];
    this.bytes = 0;
    this.headerLength = 0;
    if (files.length > 0) void this.sendFiles(files);
  }

  private async sendFiles(files: Waiting[]): Promise<void> {
    const body = new Uint8Array(files.reduce((sum, file) => sum + file.bytes.length, 0));
    let at = 0;
    for (const file of files) {
      body.set(file.bytes, at);
      at += file.bytes.length;
    }
    const place = JSON.stringify({ drive: this.drive.drive, mount: this.drive.mount });
    const header = `${place.slice(0, -1)},"files":[${files.map((file) => file.text).join(',')}]}`;
    try {
      const answers = await callFs<({ failure: unknown } | SmallWriteAnswer)[]>('fs_write_files', body, { headers: { 'x-tbrx': encodeURIComponent(header) } });
      files.forEach((file, index) => {
        const answer = answers[index] ?? null;
        if (answer !== null && 'failure' in answer) file.reject(failureFrom(JSON.stringify(answer.failure)));
        else file.resolve(answer);
      });
    } catch (error) {
      for (const file of files) file.reject(error);
    }
  }
}
