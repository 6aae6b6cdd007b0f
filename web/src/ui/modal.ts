// The page-wide count of open modal windows. Keyboard dispatch, command-line typing and drops ignore
// input while it is above zero.

let openModals = 0;

export function modalOpen(): boolean {
  return openModals > 0;
}

// The release function lowers the count once, however often it is called.
export function holdModal(): () => void {
  openModals++;
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    openModals--;
  };
}
