// Why a booking is refused with the back end's text on account roles and
// default accounts, said from what the screen knows: the accounts the user
// chose and the roles and defaults the chart gives them. The back end's text
// stays as it is; the hint stands beside it and leads to the chart settings,
// where roles and default accounts are assigned.

/** The back end's refusal a hint explains. */
export const ROLE_REFUSAL = 'Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.';

/** An account with its roles and the default keys of the active year (the chart's account configuration). */
export interface AccountRoles {
  id: string;
  number: string;
  name: string;
  assignedRoleKeys: string[];
  defaultKeys: string[];
}

export const CLEARING_ROLES = ['owner_clearing', 'shareholder_clearing', 'employee_clearing'] as const;

/** What a booking needs of the accounts it names. */
export type RoleNeed =
  /** A private expense: its clearing account carries a clearing role. */
  | { kind: 'clearing'; accountId: string }
  /** A payment, refund or reimbursement: it goes through the year's default bank account. */
  | { kind: 'default-bank'; accountId: string }
  /** A direct expense: its paying account carries the role "Bank". */
  | { kind: 'bank-role'; accountId: string }
  /** A supplier credit: the year's default payables account. */
  | { kind: 'default-payables' }
  /** Under the income/expense method: the expense account carries the role "Aufwand". */
  | { kind: 'expense-role'; accountId: string };

/**
 * The needs a booking has under the method: the income/expense method tests
 * the expense account for the role "Aufwand" and keeps no payables account;
 * the double-entry methods do not test that role.
 */
export function needsOfMethod(needs: readonly RoleNeed[], method: string | null | undefined): RoleNeed[] {
  if (method === 'income_expense') return needs.filter((need) => need.kind !== 'default-payables');
  return needs.filter((need) => need.kind !== 'expense-role');
}

export const ROLE_HINT_TEXTS = {
  link: 'Kontenplan & Kontorollen öffnen',
  where: 'Kontorollen und Standardkonten werden in den Einstellungen unter «Kontenplan & Kontorollen» zugewiesen.',
  unknown: 'Prüfen Sie die Kontorollen und Standardkonten des aktiven Geschäftsjahres.',
  clearingMark: 'Verrechnungsrolle',
} as const;

const label = (account: AccountRoles | undefined, id: string) => (account ? `${account.number} – ${account.name}` : id);

export function hasClearingRole(account: Pick<AccountRoles, 'assignedRoleKeys'> | undefined): boolean {
  return !!account && account.assignedRoleKeys.some((key) => (CLEARING_ROLES as readonly string[]).includes(key));
}

/**
 * The reason of a role refusal for the given needs, or null when the error
 * is another one. Without the chart's roles (not loaded), or when every need
 * looks met, the hint names what to check.
 */
export function roleHint(error: string, needs: readonly RoleNeed[], roles: readonly AccountRoles[] | null): string | null {
  if (error.trim() !== ROLE_REFUSAL) return null;
  const reasons: string[] = [];
  const find = (id: string) => roles?.find((a) => a.id === id);
  const defaultOf = (key: string) => roles?.find((a) => a.defaultKeys.includes(key));
  for (const need of needs) {
    if (!roles) break;
    switch (need.kind) {
      case 'clearing': {
        const account = find(need.accountId);
        if (!hasClearingRole(account)) {
          reasons.push(
            `Das Verrechnungskonto ${label(account, need.accountId)} trägt keine Verrechnungsrolle (Inhaber-, Gesellschafter- oder Mitarbeitenden-Verrechnung). Eine private Auslage wird nur über ein Konto mit einer dieser Rollen gebucht: Weisen Sie dem Konto unter «Erweiterte Kontorollen bearbeiten» die passende Rolle zu oder wählen Sie ein Konto mit Verrechnungsrolle.`,
          );
        }
        break;
      }
      case 'default-bank': {
        const bank = defaultOf('bank');
        const account = find(need.accountId);
        if (!bank) {
          reasons.push(
            'Für das Geschäftsjahr ist kein Standardkonto Bank festgelegt. Zahlungen werden über dieses Konto gebucht: Legen Sie es unter «Standardkonten» fest.',
          );
        } else if (bank.id !== need.accountId) {
          reasons.push(
            `Zahlungen werden über das Standardkonto Bank des Geschäftsjahres gebucht; das ist ${label(bank, bank.id)}, nicht ${label(account, need.accountId)}. Wählen Sie dieses Konto oder legen Sie unter «Standardkonten» ein anderes fest.`,
          );
        } else if (!bank.assignedRoleKeys.includes('bank')) {
          reasons.push(`Das Standardkonto Bank ${label(bank, bank.id)} trägt die Rolle «Bank» nicht mehr.`);
        }
        break;
      }
      case 'bank-role': {
        const account = find(need.accountId);
        if (!account?.assignedRoleKeys.includes('bank')) {
          reasons.push(
            `Das Zahlungskonto ${label(account, need.accountId)} trägt die Rolle «Bank» nicht. Wählen Sie ein Bankkonto oder weisen Sie dem Konto die Rolle unter «Erweiterte Kontorollen bearbeiten» zu.`,
          );
        }
        break;
      }
      case 'expense-role': {
        const account = find(need.accountId);
        if (!account?.assignedRoleKeys.includes('expense')) {
          reasons.push(
            `Das Konto ${label(account, need.accountId)} trägt die Rolle «Aufwand» nicht. Weisen Sie dem Konto die Rolle unter «Erweiterte Kontorollen bearbeiten» zu oder wählen Sie ein Aufwandskonto mit dieser Rolle.`,
          );
        }
        break;
      }
      case 'default-payables': {
        if (!defaultOf('accounts_payable')) {
          reasons.push('Für das Geschäftsjahr ist kein Standardkonto Kreditoren festgelegt. Legen Sie es unter «Standardkonten» fest.');
        }
        break;
      }
    }
  }
  return [...(reasons.length > 0 ? reasons : [ROLE_HINT_TEXTS.unknown]), ROLE_HINT_TEXTS.where].join(' ');
}

/** Accounts with a clearing role first (in their order), then the others. */
export function clearingFirst<T extends { id: string }>(accounts: readonly T[], roles: readonly AccountRoles[] | null): T[] {
  if (!roles) return [...accounts];
  const marked = (a: T) => hasClearingRole(roles.find((r) => r.id === a.id));
  return [...accounts.filter(marked), ...accounts.filter((a) => !marked(a))];
}

/** A list out of the account configuration's answer; anything else gives none. */
export function rolesFrom(answer: unknown): AccountRoles[] | null {
  if (!Array.isArray(answer)) return null;
  return answer.filter(
    (a): a is AccountRoles =>
      !!a && typeof a === 'object' && typeof a.id === 'string' && Array.isArray(a.assignedRoleKeys) && Array.isArray(a.defaultKeys),
  );
}

/** Why a picker offers fewer than all accounts: the role its booking tests. */
export const PICKER_TEXTS = {
  bank: 'Angeboten werden die Konten mit der Rolle «Bank»: Eine direkt bezahlte Ausgabe wird nur über ein solches Konto gebucht. Anderen Konten wird die Rolle unter «Kontenplan & Kontorollen» zugewiesen.',
  expense:
    'Angeboten werden die Konten mit der Rolle «Aufwand»: Die Einnahmen-Ausgaben-Rechnung bucht Ausgaben nur auf solche Konten. Anderen Konten wird die Rolle unter «Kontenplan & Kontorollen» zugewiesen.',
  clearing:
    'Angeboten werden die Konten mit einer Verrechnungsrolle (Inhaber-, Gesellschafter- oder Mitarbeitenden-Verrechnung): Eine private Ausgabe wird nur über ein solches Konto gebucht. Anderen Konten wird die Rolle unter «Kontenplan & Kontorollen» zugewiesen.',
  defaultBank:
    'Angeboten wird das Standardkonto Bank des Geschäftsjahres: Zahlungen, Rückerstattungen und Rückzahlungen werden nur über dieses Konto gebucht. Ein anderes Konto wird unter «Kontenplan & Kontorollen» als Standardkonto Bank festgelegt.',
  noDefaultBank:
    'Für das Geschäftsjahr ist kein Standardkonto Bank mit der Rolle «Bank» festgelegt. Zahlungen, Rückerstattungen und Rückzahlungen werden nur über dieses Konto gebucht: Legen Sie es unter «Kontenplan & Kontorollen» fest.',
} as const;

/**
 * The accounts a picker offers: those carrying one of the role keys in the
 * active year. While the chart's roles are not known, or when no account
 * carries such a role yet, every account: the booking's refusal then says
 * which role is missing and leads to where it is assigned.
 */
export function accountsWithRole<T extends { id: string }>(
  accounts: readonly T[],
  roles: readonly AccountRoles[] | null,
  keys: readonly string[],
): T[] {
  if (!roles) return [...accounts];
  const carrying = accounts.filter((a) =>
    roles.find((r) => r.id === a.id)?.assignedRoleKeys.some((key) => keys.includes(key)),
  );
  return carrying.length > 0 ? carrying : [...accounts];
}


/**
 * The accounts a payment, refund or reimbursement picker offers: the year's
 * default bank account, the only one these bookings accept (it carries the
 * role "Bank" too). While the chart's roles are not known, every account,
 * without a hint; when no default bank is set, none, with the hint saying so.
 */
export function defaultBankOffered<T extends { id: string }>(
  accounts: readonly T[],
  roles: readonly AccountRoles[] | null,
): { offered: T[]; hint: string | null; missing: boolean } {
  if (!roles) return { offered: [...accounts], hint: null, missing: false };
  const bank = roles.find((r) => r.defaultKeys.includes('bank') && r.assignedRoleKeys.includes('bank'));
  const offered = bank ? accounts.filter((a) => a.id === bank.id) : [];
  if (offered.length === 0) return { offered, hint: PICKER_TEXTS.noDefaultBank, missing: true };
  return { offered, hint: offered.length < accounts.length ? PICKER_TEXTS.defaultBank : null, missing: false };
}
