// The core's failures as the page receives them: a kind with the parameters of that kind, never an English
// sentence. The kinds and their parameters are defined once, in the core (src/common/failure_kinds.json);
// `errorText` shows a failure in the user's language. The kind `cancelled` is the page's one cancel error.

import failureKinds from '../../../src/common/failure_kinds.json';

export type FailureKind = keyof typeof failureKinds;
export type FailureParams = Readonly<Record<string, unknown>>;

// The parameters each kind carries, as the core defines them.
export const FAILURE_PARAMS: Readonly<Record<FailureKind, readonly string[]>> = failureKinds;

function isFailureKind(value: unknown): value is FailureKind {
  return typeof value === 'string' && Object.hasOwn(failureKinds, value);
}

export class CoreFailure extends Error {
  constructor(
    readonly kind: FailureKind,
    readonly params: FailureParams = {},
  ) {
    // The message is for logs (a fault of the program with its developer's words); the user reads errorText.
    super(typeof params.detail === 'string' ? params.detail : kind);
    this.name = 'CoreFailure';
  }
}

// The user's cancel, seen by the core or by the page. Catchers recognise it by its type.
export class CancelError extends CoreFailure {
  constructor() {
    super('cancelled');
    this.name = 'CancelError';
    this.message = 'Cancelled';
  }
}

export function coreFailure(kind: FailureKind, params: FailureParams = {}): CoreFailure {
  return kind === 'cancelled' ? new CancelError() : new CoreFailure(kind, params);
}

// A failure the core sent as a value ({"kind", parameters...}), or null when the value is none.
export function failureOf(value: unknown): CoreFailure | null {
  if (value === null || typeof value !== 'object' || !isFailureKind((value as { kind?: unknown }).kind)) return null;
  const { kind, ...params } = value as { kind: FailureKind };
  return coreFailure(kind, params);
}

// The error of a failed call, from the body the core answered it with. A body of another form (a transport's
// own refusal) becomes an Error with its text.
export function failureFrom(body: string): Error {
  try {
    return failureOf(JSON.parse(body)) ?? new Error(body);
  } catch {
    return new Error(body);
  }
}
