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
