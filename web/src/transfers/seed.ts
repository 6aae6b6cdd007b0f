// The sample files a fresh browser sandbox receives once: the readme (the help module's welcome text),
// a few documents, a script, a table, a picture and an empty folder to copy things into.

import type { Vfs } from '../fs/vfs';
import { helpView } from '../help/help_view';

const LOGO =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><rect width="64" height="64" rx="12" fill="#16303d"/><circle cx="32" cy="32" r="14" fill="#3fb8a6"/></svg>\n';

const SAMPLES: readonly [string[], string][] = [
  [['readme.txt'], helpView.welcomeText],
  [['Documents', 'notes.txt'], 'Shopping list\n- bread\n- olives\n- coffee\n'],
  [['Documents', 'todo.md'], '# Todo\n\n- [ ] Try F5 to copy this file to the other panel\n- [ ] Try Alt+F5 to pack a folder into a zip\n'],
  [['Projects', 'hello.js'], "console.log('hello from the sandbox');\n"],
  [['Projects', 'data.csv'], 'id,name\n1,alpha\n2,beta\n3,gamma\n'],
  [['Pictures', 'logo.svg'], LOGO],
];

export async function seed(vfs: Vfs): Promise<void> {
  for (const [path, text] of SAMPLES) {
    await vfs.write(path, new File([text], path[path.length - 1], { lastModified: Date.now() }));
  }
  await vfs.mkdir(['Backup']);
}
