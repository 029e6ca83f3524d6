import { useEffect, useState } from 'react';
import type { ChangeEvent } from 'react';
import { FileChoice } from '../kit';
import {
  PROFILE_PREFERENCES_EVENT,
  announceProfilePreferences,
  avatarPalette,
  profileInitials,
  profilePreferenceKey,
  readProfilePreferences,
  sanitizeProfilePreferences,
  writeProfilePreferences,
} from './profilePreferences';
import type { ProfilePreferences, ProfilePreferencesChange } from './profilePreferences';
import { browserStorage } from './storage';

/** The preferences of one e-mail and tenant, kept in step with announced changes. */
export function useProfilePreferences(email: string | null | undefined, tenantId: string | null | undefined) {
  const key = profilePreferenceKey(email, tenantId);
  const [state, setState] = useState(() => ({ key, preferences: readProfilePreferences(browserStorage(), key) }));

  useEffect(() => {
    setState({ key, preferences: readProfilePreferences(browserStorage(), key) });
    const onChange = (event: Event) => {
      const detail = (event as CustomEvent<ProfilePreferencesChange>).detail;
      if (!detail || detail.key !== key) return;
      setState({ key, preferences: sanitizeProfilePreferences(detail.preferences ?? {}) });
    };
    window.addEventListener(PROFILE_PREFERENCES_EVENT, onChange);
    return () => window.removeEventListener(PROFILE_PREFERENCES_EVENT, onChange);
  }, [key]);

  return state.key === key ? state.preferences : readProfilePreferences(browserStorage(), key);
}

export function ProfileAvatar({ name, preferences }: { name: string; preferences: ProfilePreferences }) {
  return (
    <span className="desktop-profile-avatar" style={{ backgroundColor: preferences.avatarColor ?? avatarPalette[0] }}>
      {preferences.avatarImageDataUrl ? <img src={preferences.avatarImageDataUrl} alt="" /> : profileInitials(name)}
    </span>
  );
}

const ACCEPTED_IMAGES = ['image/png', 'image/jpeg', 'image/webp'];
const MAX_IMAGE_BYTES = 1_000_000;

export interface UserProfilePanelProps {
  email?: string | null;
  tenantId?: string | null;
  displayName?: string | null;
}

/** The one writer of the local profile preferences (name, colour, picture). */
export function UserProfilePanel({ email, tenantId, displayName }: UserProfilePanelProps) {
  const key = profilePreferenceKey(email, tenantId);
  const [preferences, setPreferences] = useState<ProfilePreferences>(() => readProfilePreferences(browserStorage(), key));
  const [nameField, setNameField] = useState<string | null>(null);
  const [message, setMessage] = useState('');

  useEffect(() => {
    setPreferences(readProfilePreferences(browserStorage(), key));
    setNameField(null);
    setMessage('');
  }, [key]);

  const change = (patch: Partial<ProfilePreferences>) => {
    const merged: ProfilePreferences = { ...preferences, ...patch };
    for (const field of Object.keys(patch) as (keyof ProfilePreferences)[]) {
      if (patch[field] === undefined) delete merged[field];
    }
    const clean = sanitizeProfilePreferences(merged);
    setPreferences(clean);
    writeProfilePreferences(browserStorage(), key, clean);
    announceProfilePreferences(key, clean);
  };

  const shownName = preferences.displayName || displayName || '';
  const fieldValue = nameField ?? (preferences.displayName || displayName || '');

  const onFile = (event: ChangeEvent<HTMLInputElement>) => {
    setMessage('');
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    if (!ACCEPTED_IMAGES.includes(file.type)) {
      setMessage('Bitte ein PNG-, JPEG- oder WebP-Bild auswählen.');
      return;
    }
    if (file.size > MAX_IMAGE_BYTES) {
      setMessage('Das Profilbild darf höchstens 1 MB gross sein.');
      return;
    }
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === 'string') change({ avatarImageDataUrl: reader.result });
      else setMessage('Das Profilbild konnte nicht gelesen werden.');
    };
    reader.onerror = () => setMessage('Das Profilbild konnte nicht gelesen werden.');
    reader.readAsDataURL(file);
  };

  const currentColour = preferences.avatarColor ?? avatarPalette[0];
  return (
    <section className="desktop-user-profile-settings" aria-label="Benutzereinstellungen">
      <p>Name und Profilbild gelten für dein lokales Vantorine-Profil auf diesem Gerät.</p>
      <label>
        Benutzername
        <input
          aria-label="Benutzername"
          maxLength={80}
          value={fieldValue}
          onChange={(event) => {
            setNameField(event.target.value);
            change({ displayName: event.target.value });
          }}
        />
      </label>
      <div className="desktop-user-profile-preview">
        <ProfileAvatar name={shownName} preferences={preferences} />
        <span>{shownName || 'Profilvorschau'}</span>
      </div>
      <label>
        Profilbild hochladen
        <FileChoice accept="image/png,image/jpeg,image/webp" onChange={onFile} />
      </label>
      <div className="desktop-profile-avatar-colors" role="group" aria-label="Profilbildfarbe">
        {avatarPalette.map((colour) => (
          <button
            key={colour}
            type="button"
            aria-label={`Farbe ${colour}`}
            title={colour}
            aria-pressed={colour === currentColour}
            style={{ backgroundColor: colour }}
            onClick={() => change({ avatarColor: colour })}
          />
        ))}
      </div>
      {message ? <p role="alert">{message}</p> : null}
      {preferences.avatarImageDataUrl ? (
        <button type="button" onClick={() => change({ avatarImageDataUrl: undefined })}>
          Profilbild entfernen
        </button>
      ) : (
        <p>Ohne Foto werden deine Initialen als Profilbild angezeigt.</p>
      )}
      <p>Änderungen werden automatisch lokal gespeichert.</p>
    </section>
  );
}
