import { describe, expect, it } from 'vitest';
import {
  profileInitials,
  profilePreferenceKey,
  readProfilePreferences,
  sanitizeProfilePreferences,
  writeProfilePreferences,
} from './profilePreferences';
import { readSidebarCollapsed, writeSidebarCollapsed } from './storage';
import type { KeyValueStorage } from './storage';

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (key) => (key in data ? data[key] : null),
    setItem: (key, value) => {
      data[key] = value;
    },
  };
}

const failing: KeyValueStorage = {
  getItem: () => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
};

const png = 'data:image/png;base64,iVBORw0KGgo=';

describe('sanitizeProfilePreferences', () => {
  it.each([
    ['not an object', 'text', {}],
    ['an array', [{ displayName: 'A' }], {}],
    ['null', null, {}],
    ['a name cut to 80 characters', { displayName: `  ${'x'.repeat(100)}  ` }, { displayName: 'x'.repeat(80) }],
    ['a blank name', { displayName: '   ' }, {}],
    ['a name that is no text', { displayName: 42 }, {}],
    ['an upper-case colour', { avatarColor: '#A1B2C3' }, { avatarColor: '#a1b2c3' }],
    ['a short colour', { avatarColor: '#abc' }, {}],
    ['a named colour', { avatarColor: 'red' }, {}],
    ['a PNG data URL', { avatarImageDataUrl: png }, { avatarImageDataUrl: png }],
    ['a WebP data URL', { avatarImageDataUrl: 'data:image/webp;base64,AAAA' }, { avatarImageDataUrl: 'data:image/webp;base64,AAAA' }],
    ['a GIF data URL', { avatarImageDataUrl: 'data:image/gif;base64,R0lGOD==' }, {}],
    ['an SVG data URL', { avatarImageDataUrl: 'data:image/svg+xml;base64,PHN2Zz4=' }, {}],
    ['a data URL that is not Base64', { avatarImageDataUrl: 'data:image/png,<svg onload=alert(1)>' }, {}],
    ['three padding signs', { avatarImageDataUrl: 'data:image/png;base64,AAA===' }, {}],
    ['padding in the middle', { avatarImageDataUrl: 'data:image/png;base64,AA=A' }, {}],
    ['an http URL', { avatarImageDataUrl: 'https://example.com/a.png' }, {}],
    ['an oversized image', { avatarImageDataUrl: `data:image/png;base64,${'A'.repeat(1_400_000)}` }, {}],
  ])('%s', (_, input, output) => {
    expect(sanitizeProfilePreferences(input)).toEqual(output);
  });
});

describe('profile preference storage', () => {
  it('keys by trimmed lower-cased e-mail and tenant, with local defaults', () => {
    expect(profilePreferenceKey(' Anna@Example.CH ', ' t 1 ')).toBe('vantorine.desktop.profile.anna%40example.ch.t%201');
    expect(profilePreferenceKey('', '')).toBe('vantorine.desktop.profile.local-user.local-tenant');
    expect(profilePreferenceKey(null, undefined)).toBe('vantorine.desktop.profile.local-user.local-tenant');
  });

  it('keeps two tenants of one user apart and stores only sanitised JSON', () => {
    const storage = memoryStorage();
    const a = profilePreferenceKey('a@b.ch', 't1');
    const b = profilePreferenceKey('a@b.ch', 't2');
    writeProfilePreferences(storage, a, { displayName: ' Anna ', avatarColor: '#ABCDEF', avatarImageDataUrl: 'data:image/gif;base64,AA' });
    expect(JSON.parse(storage.data[a])).toEqual({ displayName: 'Anna', avatarColor: '#abcdef' });
    expect(readProfilePreferences(storage, b)).toEqual({});
    expect(readProfilePreferences(storage, a)).toEqual({ displayName: 'Anna', avatarColor: '#abcdef' });
  });

  it('reads malformed or unavailable storage as empty and ignores failing writes', () => {
    expect(readProfilePreferences(memoryStorage({ k: '{broken' }), 'k')).toEqual({});
    expect(readProfilePreferences(memoryStorage({ k: '[1,2]' }), 'k')).toEqual({});
    expect(readProfilePreferences(failing, 'k')).toEqual({});
    expect(readProfilePreferences(null, 'k')).toEqual({});
    expect(() => writeProfilePreferences(failing, 'k', { displayName: 'A' })).not.toThrow();
  });

  it.each([
    ['Anna Beispiel', 'AB'],
    ['anna maria beispiel', 'AM'],
    ['  élodie  ', 'É'],
    ['', 'VT'],
    [undefined, 'VT'],
  ])('initials of %j are %j', (name, initials) => {
    expect(profileInitials(name)).toBe(initials);
  });
});

describe('sidebar collapse preference', () => {
  it.each([
    [{ 'vantorine.desktop.sidebar-collapsed': 'true' }, true],
    [{ 'vantorine.desktop.sidebar-collapsed': 'TRUE' }, false],
    [{ 'vantorine.desktop.sidebar-collapsed': '1' }, false],
    [{}, false],
  ])('stored %j reads collapsed = %s', (data, collapsed) => {
    expect(readSidebarCollapsed(memoryStorage(data))).toBe(collapsed);
  });

  it('writes "true" and "false" and survives a failing storage', () => {
    const storage = memoryStorage();
    writeSidebarCollapsed(storage, true);
    expect(storage.data['vantorine.desktop.sidebar-collapsed']).toBe('true');
    writeSidebarCollapsed(storage, false);
    expect(storage.data['vantorine.desktop.sidebar-collapsed']).toBe('false');
    expect(readSidebarCollapsed(failing)).toBe(false);
    expect(() => writeSidebarCollapsed(failing, true)).not.toThrow();
  });
});
