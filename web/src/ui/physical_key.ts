// Keys by their place on the keyboard. `code` names the key as on a US layout ("KeyO", "Digit5")
// whatever layout is active, so a letter still answers when the layout types another alphabet.

// The US-layout letter (upper case) or digit of the key, or undefined for any other key.
export function physicalKey(code: string): string | undefined {
  const match = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code);
  return match ? (match[1] ?? match[2]) : undefined;
}

// The Latin letter or digit a key stands for (upper case): the typed one on a Latin layout (so "A" on
// a French keyboard is A), else the key's US-layout letter (the O key of a Russian layout types «щ»).
export function latinKey(event: KeyboardEvent): string | undefined {
  if (/^[A-Za-z0-9]$/.test(event.key)) return event.key.toUpperCase();
  return physicalKey(event.code ?? '');
}
