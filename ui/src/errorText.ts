/**
 * The one rule for showing a failed call: the error's own text when it is a
 * non-blank text, else the message of an Error when that is non-blank, else
 * the caller's German fallback sentence. A plain object with a message
 * property is not an error object and gets the fallback.
 */
export function errorText(error: unknown, fallback: string): string {
  if (typeof error === 'string') {
    return error.trim() !== '' ? error.trim() : fallback;
  }
  if (error instanceof Error && typeof error.message === 'string' && error.message.trim() !== '') {
    return error.message.trim();
  }
  return fallback;
}

/** The shell's answer for a command this back end does not serve yet ("Command <name> not found"). */
export function isCommandNotServed(error: unknown): boolean {
  return typeof error === 'string' && /^Command [a-z_]+ not found$/.test(error.trim());
}

export const NOT_SERVED_TEXT = 'Diese Funktion ist in dieser Version noch nicht verfügbar.';

/**
 * A module's load failure as the user reads it: a command not served yet
 * becomes the German sentence above instead of the shell's English text;
 * everything else follows errorText.
 */
export function loadErrorText(error: unknown, fallback: string): string {
  return isCommandNotServed(error) ? NOT_SERVED_TEXT : errorText(error, fallback);
}
