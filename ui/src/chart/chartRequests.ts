// What other screens of the page ask of the chart section, and what it tells
// them: a screen that needs an account the chart lacks (the close needs an
// equity account) asks for the creation dialog with the kind preset; every
// saved change of accounts, roles or default accounts is announced, so that
// the screens that show what the chart still lacks read it again.

/** A request to open "Konto hinzufügen" with a preset kind. */
export interface AccountCreationRequest {
  kind: string;
  /** Leads back to the screen that asked, once the account is saved (not when the dialog is left without it). */
  onSaved?: () => void;
}

type Listener = () => void;

let pendingCreation: AccountCreationRequest | null = null;
const creationListeners = new Set<Listener>();
const changeListeners = new Set<Listener>();

/** Asks the chart section to open its creation dialog (now, or when it is shown next). */
export function requestAccountCreation(request: AccountCreationRequest): void {
  pendingCreation = request;
  for (const listener of [...creationListeners]) listener();
}

/** The waiting request, once: whoever takes it opens the dialog. */
export function takeAccountCreationRequest(): AccountCreationRequest | null {
  const request = pendingCreation;
  pendingCreation = null;
  return request;
}

/** Called whenever a creation is requested; answers the unsubscription. */
export function onAccountCreationRequest(listener: Listener): () => void {
  creationListeners.add(listener);
  return () => creationListeners.delete(listener);
}

/** The chart section saved a change of accounts, roles or default accounts. */
export function announceChartChange(): void {
  for (const listener of [...changeListeners]) listener();
}

/** Called after each saved chart change; answers the unsubscription. */
export function onChartChange(listener: Listener): () => void {
  changeListeners.add(listener);
  return () => changeListeners.delete(listener);
}

/**
 * The name proposed for the equity account a chart lacks: an association's
 * capital is its "Vereinsvermögen", any other tenant's its "Eigenkapital".
 */
export function proposedEquityName(organizationForm: string | null | undefined): string {
  return organizationForm === 'association' ? 'Vereinsvermögen' : 'Eigenkapital';
}

/**
 * A free account number for a new equity account: the first of 2800–2999
 * (the equity range of the Swiss charts) that no account holds, else empty.
 */
export function proposedEquityNumber(taken: readonly string[]): string {
  const used = new Set(taken.map((number) => number.trim()));
  for (let n = 2800; n <= 2999; n += 1) if (!used.has(String(n))) return String(n);
  return '';
}
