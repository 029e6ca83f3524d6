import type { DesktopSignInScreenProps } from '../frame/browserSignIn';
import { Notice } from '../kit/Notice';

export const SIGN_IN_TEXTS = {
  heading: 'Vantorine',
  signedOut: 'Sie sind abgemeldet',
  running: 'Browser-Anmeldung läuft …',
  login: 'Anmelden',
  retry: 'Erneut versuchen',
  cancel: 'Abbrechen',
  otherAccount: 'Anderes Konto verwenden',
} as const;

/** The screen shown while nobody is signed in. */
export function DesktopSignInScreen({ loginRunning, error, onLogin, onOtherAccount, onCancel }: DesktopSignInScreenProps) {
  return (
    <main className="desktop-sign-in-page">
      <section className="desktop-empty-state" aria-label="Anmeldung" data-slot="sign-in">
        <h1>{SIGN_IN_TEXTS.heading}</h1>
        <p>{loginRunning ? SIGN_IN_TEXTS.running : SIGN_IN_TEXTS.signedOut}</p>
        {error !== '' ? (
          <Notice kind="error" as="section" reach="none">
            {error}
          </Notice>
        ) : null}
        <div className="desktop-sign-in-actions">
          <button type="button" className="desktop-login-button" onClick={onLogin}>
            {loginRunning ? SIGN_IN_TEXTS.retry : SIGN_IN_TEXTS.login}
          </button>
          {loginRunning ? (
            <button type="button" className="desktop-secondary-button" onClick={onCancel}>
              {SIGN_IN_TEXTS.cancel}
            </button>
          ) : null}
          <button type="button" className="desktop-secondary-button" onClick={onOtherAccount}>
            {SIGN_IN_TEXTS.otherAccount}
          </button>
        </div>
      </section>
    </main>
  );
}
