// The error of a command given the wrong arguments, with its usage line (usage lines are not
// translated: they are the commands as typed).

import { translateText } from '../ui/translate';

export function usageError(usage: string): Error {
  return new Error(translateText('The syntax of the command is incorrect. Usage: {usage}', { usage }));
}

export function fileNotFound(): Error {
  return new Error(translateText('The system cannot find the file specified.'));
}

export function pathNotFound(): Error {
  return new Error(translateText('The system cannot find the path specified.'));
}

// Throws a name's problem as the error of the command.
export function checkName(problem: string | null): void {
  if (problem) throw new Error(problem);
}
