import type { SignInIntegration } from '../frame/browserSignIn';
import { DesktopSignInScreen } from './DesktopSignInScreen';
import { createDesktopLoginSession } from './desktopLoginSession';
import { runDesktopLoginRound } from './desktopLoginRound';

export { DesktopSignInScreen, SIGN_IN_TEXTS } from './DesktopSignInScreen';
export { createDesktopLoginSession } from './desktopLoginSession';
export type { DesktopLoginSession } from './desktopLoginSession';
export { runDesktopLoginRound, loadFailedText, LOGIN_ROUND_TEXTS } from './desktopLoginRound';
export type { DesktopLoginCallback, FetchLike } from './desktopLoginRound';

/** The browser sign-in as the page frame plugs it in (`signIn` of DesktopApp). */
export const desktopSignIn: SignInIntegration = {
  Screen: DesktopSignInScreen,
  createSession: createDesktopLoginSession,
  runRound: (context) => runDesktopLoginRound(context),
};
