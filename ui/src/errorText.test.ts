import { describe, expect, it } from 'vitest';
import { errorText } from './errorText';

const FALLBACK = 'Beleg konnte nicht exportiert werden.';

describe('errorText', () => {
  it.each([
    ['a text with spaces around a sentence', '  Konto fehlt.  ', 'Konto fehlt.'],
    ['an English refusal text of the decoder', 'missing field `request`', 'missing field `request`'],
    ['a text of spaces only', '   \n\t', FALLBACK],
    ['an empty text', '', FALLBACK],
    ['an Error with a message', new Error('  Die Sicherung ist beschädigt. '), 'Die Sicherung ist beschädigt.'],
    ['an Error with a blank message', new Error('  '), FALLBACK],
    ['a TypeError subclass', new TypeError('Failed to fetch'), 'Failed to fetch'],
    ['a plain object that merely has a message', { message: 'Nicht anzeigen.' }, FALLBACK],
    ['null', null, FALLBACK],
    ['undefined', undefined, FALLBACK],
    ['a number', 42, FALLBACK],
  ])('%s', (_name, error, expected) => {
    expect(errorText(error, FALLBACK)).toBe(expected);
  });
});
