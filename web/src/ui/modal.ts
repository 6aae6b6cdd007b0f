// The page-wide count of open modal windows. Keyboard dispatch, command-line typing and drops ignore
// input while it is above zero.

import { HoldCount } from './hold_count';

const openModals = new HoldCount();

export function modalOpen(): boolean {
  return openModals.held;
}

// The release function lowers the count once, however often it is called.
export function holdModal(): () => void {
  return openModals.hold();
}
