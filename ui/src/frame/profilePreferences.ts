import { readStored, writeStored } from './storage';
import type { KeyValueStorage } from './storage';

export interface ProfilePreferences {
  displayName?: string;
  avatarColor?: string;
  avatarImageDataUrl?: string;
}

export const avatarPalette = ['#19354f', '#2f74c0', '#6653b7', '#a44986', '#cf624f', '#d18428', '#158775', '#68778c'] as const;

export const PROFILE_PREFERENCES_EVENT = 'vantorine:profile-preferences-changed';
const KEY_PREFIX = 'vantorine.desktop.profile.';
const MAX_DISPLAY_NAME = 80;
const MAX_IMAGE_URL = 1_400_000;
const COLOUR = /^#[0-9a-fA-F]{6}$/;
const IMAGE_DATA_URL = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/]*={0,2}$/;

export function profilePreferenceKey(email: string | null | undefined, tenantId: string | null | undefined): string {
  const emailPart = String(email ?? '').trim().toLowerCase() || 'local-user';
  const tenantPart = String(tenantId ?? '').trim() || 'local-tenant';
  return `${KEY_PREFIX}${encodeURIComponent(emailPart)}.${encodeURIComponent(tenantPart)}`;
}

/** Keeps only well-formed fields; anything that is not a plain object gives none. */
export function sanitizeProfilePreferences(value: unknown): ProfilePreferences {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  const source = value as Record<string, unknown>;
  const clean: ProfilePreferences = {};
  if (typeof source.displayName === 'string') {
    // Cut by code points, so a name never ends in half a surrogate pair.
    const name = Array.from(source.displayName.trim()).slice(0, MAX_DISPLAY_NAME).join('');
    if (name !== '') clean.displayName = name;
  }
  if (typeof source.avatarColor === 'string' && COLOUR.test(source.avatarColor)) {
    clean.avatarColor = source.avatarColor.toLowerCase();
  }
  if (
    typeof source.avatarImageDataUrl === 'string' &&
    source.avatarImageDataUrl.length <= MAX_IMAGE_URL &&
    IMAGE_DATA_URL.test(source.avatarImageDataUrl)
  ) {
    clean.avatarImageDataUrl = source.avatarImageDataUrl;
  }
  return clean;
}

export function readProfilePreferences(storage: KeyValueStorage | null, key: string): ProfilePreferences {
  const text = readStored(storage, key);
  if (text === null) return {};
  try {
    return sanitizeProfilePreferences(JSON.parse(text));
  } catch {
    return {};
  }
}

export function writeProfilePreferences(storage: KeyValueStorage | null, key: string, preferences: ProfilePreferences): void {
  writeStored(storage, key, JSON.stringify(sanitizeProfilePreferences(preferences)));
}

export interface ProfilePreferencesChange {
  key: string;
  preferences: ProfilePreferences;
}

export function announceProfilePreferences(key: string, preferences: ProfilePreferences): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(
    new CustomEvent<ProfilePreferencesChange>(PROFILE_PREFERENCES_EVENT, {
      detail: { key, preferences: sanitizeProfilePreferences(preferences) },
    }),
  );
}

export function profileInitials(name: string | null | undefined): string {
  const words = String(name ?? '').trim().split(/\s+/u).filter((word) => word !== '');
  if (words.length === 0) return 'VT';
  return words
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? '')
    .join('')
    .toLocaleUpperCase('de-CH');
}
