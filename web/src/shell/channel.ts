// Channels: the core streams messages to the page on them, in the order it sends them.

let nextChannelId = 1;
const openChannels = new Map<number, Channel<never>>();

// A channel passed among a command's arguments; the core's messages on it reach `onmessage` in order.
export class Channel<T> {
  readonly id = nextChannelId++;
  onmessage: (message: T) => void;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
    openChannels.set(this.id, this as Channel<never>);
  }

  toJSON(): { __channel__: number } {
    return { __channel__: this.id };
  }

  close(): void {
    openChannels.delete(this.id);
  }
}

export function deliverToChannel(id: number, message: unknown): void {
  openChannels.get(id)?.onmessage(message as never);
}

const NO_CHANNELS: readonly Channel<unknown>[] = [];

// The channels among a call's top-level arguments; they close when the call settles.
export function channelsOf(args: unknown): readonly Channel<unknown>[] {
  if (args === null || typeof args !== 'object' || isRawBody(args)) return NO_CHANNELS;
  let found: Channel<unknown>[] | null = null;
  for (const value of Object.values(args)) if (value instanceof Channel) (found ??= []).push(value);
  return found ?? NO_CHANNELS;
}

// File contents go as they are: bytes, or a Blob (a File's slice), which the browser sends without
// copying it into the page first.
export type RawBody = Uint8Array | Blob;

export function isRawBody(args: unknown): args is RawBody {
  return args instanceof Uint8Array || args instanceof Blob;
}
