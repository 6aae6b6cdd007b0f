// The shape of the page's way to the core, apart from the code that picks a transport, so that the
// transports can name it without importing the module that chooses them.

export interface InvokeOptions {
  headers?: Record<string, string>;
  // The call may share one request with other calls made at the same time.
  batch?: boolean;
  // The reply may be large bytes (a file's contents): the window carries it past its command scheme, also
  // when the call may share a request (its scheme carries a batch's bytes several times slower than that way).
  bulk?: boolean;
  // The arguments hold a password: the window carries them past its command scheme too, in a memory file the
  // core reads and wipes itself, as the scheme's copies lie in the web view's memory where nothing wipes them.
  secret?: boolean;
}

export interface DragDropEvent {
  type: 'enter' | 'over' | 'drop' | 'leave';
  position: { x: number; y: number }; // physical pixels of the web view
  paths?: string[]; // for "enter" and "drop"
}

// What a local file's address is for: showing it (a picture, a document) or playing it (sound, video).
export type FileUse = 'show' | 'play';

export interface Bridge {
  readonly transport: 'window' | 'http' | 'fake';
  // Resolves with the command's JSON value or, for a raw reply, its bytes; rejects with the core's
  // error text.
  invoke<T = unknown>(command: string, args?: unknown, options?: InvokeOptions): Promise<T>;
  fileUrl(absolutePath: string, use?: FileUse): string;
  closeWindow(): Promise<void>;
  setZoom(factor: number): Promise<void>;
  // Resolves with a function that stops listening.
  onDragDrop(handler: (event: DragDropEvent) => void): Promise<() => void>;
  // While listened for, a close request of the window (its close button, the window manager's) comes here
  // instead of closing it; closeWindow then closes it. Resolves with a function that stops listening.
  onCloseRequest(handler: () => void): Promise<() => Promise<void>>;
}

// What the shell defines before the page's script runs.
export interface ShellGlobal {
  transport: 'window' | 'http';
  key: string;
  ipc: string; // base address of the command route, ending in "/"
  files: string; // base address of the local-file route, ending in "/"
  deliver?: (call: number, channel: number, message: unknown) => void;
  emit?: (event: string, payload: unknown) => void;
}

// What the window's web process extension defines for calls whose body or reply is large: `done` gets the
// reply (the frames of stream_frames.ts) and the number of channel messages sent before it, or null and why
// the call got no reply.
export interface BulkWay {
  call(
    command: string,
    headersJson: string,
    body: string | Uint8Array | null,
    done: (reply: Uint8Array<ArrayBuffer> | null, messages: number, error: string | null) => void,
  ): void;
}

declare global {
  interface Window {
    __QUORVASTILE__?: ShellGlobal;
    __QUORVASTILE_BULK__?: BulkWay;
  }
}
