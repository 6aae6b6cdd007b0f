// The letter a key stands for in shortcuts. `code` names the key by its place on a US layout ("KeyO",
// "Digit5") whatever layout is active, so a letter still answers where the layout types another alphabet.

// The US-layout letter (upper case) or digit of the key, or undefined for any other key.
function physicalKey(code: string): string | undefined {
  const match = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code);
  return match ? (match[1] ?? match[2]) : undefined;
}

// The Latin letter or digit a key stands for (upper case), the one rule for every reader of keys: the typed
// one where the layout types one (the key labelled Z is KeyY on a German keyboard and KeyW on a French one),
// else the key's US-layout letter or digit (the O key of a Russian layout types «щ», the 0 key of a French
// one types «à»).
export function latinKey(event: KeyboardEvent): string | undefined {
  if (/^[A-Za-z0-9]$/.test(event.key)) return event.key.toUpperCase();
  return physicalKey(event.code ?? '');
}
