// What a panel needs of the application that holds it.

import type { ListingJob } from '../fs/dvx_fs';
import type { Row } from './rows';

export type ToastKind = 'info' | 'error';

export interface PanelHost<P> {
  activate(panel: P): void;
  changed(): void;
  showHidden(): boolean;
  toast(text: string, kind?: ToastKind): void;
  openFile(panel: P, row: Row): void | Promise<void>;
  askPassword(archiveName: string, retry: boolean): Promise<string | null>;
  listingJob<T>(archiveName: string, work: (job: ListingJob) => Promise<T>): Promise<T>;
}
