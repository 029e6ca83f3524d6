import { describe, expect, it } from 'vitest';
import { ROLE_REFUSAL, accountsWithRole, clearingFirst, needsOfMethod, roleHint } from './roleHints';
import type { AccountRoles } from './roleHints';

const roles: AccountRoles[] = [
  { id: 'a1020', number: '1020', name: 'Bank', assignedRoleKeys: ['bank'], defaultKeys: ['bank'] },
  { id: 'a1021', number: '1021', name: 'Postfinance', assignedRoleKeys: ['bank'], defaultKeys: [] },
  { id: 'a2210', number: '2210', name: 'Übrige Verbindlichkeiten', assignedRoleKeys: [], defaultKeys: [] },
  { id: 'a2100', number: '2100', name: 'Verrechnung Mitarbeitende', assignedRoleKeys: ['employee_clearing'], defaultKeys: [] },
];

describe('role hints', () => {
  it('explain only the role refusal, from the chosen accounts and the chart', () => {
    expect(roleHint('Die Zuordnung überschreitet den noch verfügbaren Betrag.', [{ kind: 'clearing', accountId: 'a2210' }], roles)).toBeNull();
    expect(roleHint(ROLE_REFUSAL, [{ kind: 'clearing', accountId: 'a2210' }], roles)).toMatch(
      /^Das Verrechnungskonto 2210 – Übrige Verbindlichkeiten trägt keine Verrechnungsrolle/,
    );
    expect(roleHint(ROLE_REFUSAL, [{ kind: 'default-bank', accountId: 'a1021' }], roles)).toMatch(
      /das ist 1020 – Bank, nicht 1021 – Postfinance/,
    );
    const withoutDefault = roles.map((r) => ({ ...r, defaultKeys: [] }));
    expect(roleHint(ROLE_REFUSAL, [{ kind: 'default-bank', accountId: 'a1020' }], withoutDefault)).toMatch(/kein Standardkonto Bank/);
    expect(roleHint(ROLE_REFUSAL, [{ kind: 'bank-role', accountId: 'a2210' }], roles)).toMatch(/trägt die Rolle «Bank» nicht/);
    // Nothing known, or nothing found wrong: what to check and where.
    for (const hint of [
      roleHint(ROLE_REFUSAL, [{ kind: 'clearing', accountId: 'a2100' }], roles),
      roleHint(ROLE_REFUSAL, [{ kind: 'clearing', accountId: 'a2210' }], null),
    ]) {
      expect(hint).toMatch(/^Prüfen Sie die Kontorollen und Standardkonten/);
      expect(hint).toMatch(/«Kontenplan & Kontorollen»/);
    }
  });

  it('put the accounts with a clearing role first', () => {
    const accounts = roles.map(({ id }) => ({ id }));
    expect(clearingFirst(accounts, roles).map((a) => a.id)).toEqual(['a2100', 'a1020', 'a1021', 'a2210']);
    expect(clearingFirst(accounts, null).map((a) => a.id)).toEqual(['a1020', 'a1021', 'a2210', 'a2100']);
  });
});

describe('role hints under the accounting method', () => {
  const chart: AccountRoles[] = [
    { id: 'a4000', number: '4000', name: 'Materialaufwand', assignedRoleKeys: [], defaultKeys: [] },
    { id: 'a6500', number: '6500', name: 'Verwaltungsaufwand', assignedRoleKeys: ['expense'], defaultKeys: [] },
  ];
  const invoice = [{ kind: 'default-payables' as const }, { kind: 'expense-role' as const, accountId: 'a4000' }];

  it('names the expense account without the role «Aufwand» under the income/expense method only', () => {
    const hint = roleHint(ROLE_REFUSAL, needsOfMethod(invoice, 'income_expense'), chart);
    expect(hint).toMatch(/^Das Konto 4000 – Materialaufwand trägt die Rolle «Aufwand» nicht\./);
    // The method keeps no payables account: no word on the Kreditoren default.
    expect(hint).not.toMatch(/Kreditoren/);
    expect(roleHint(ROLE_REFUSAL, needsOfMethod([{ kind: 'expense-role', accountId: 'a6500' }], 'income_expense'), chart)).toMatch(
      /^Prüfen Sie die Kontorollen/,
    );
    // The double-entry methods never test the expense role.
    const accrual = roleHint(ROLE_REFUSAL, needsOfMethod(invoice, 'accrual'), chart);
    expect(accrual).toMatch(/kein Standardkonto Kreditoren/);
    expect(accrual).not.toMatch(/Aufwand»/);
  });
});

describe('accounts a picker offers', () => {
  it('keeps the accounts carrying one of the roles, and every account while none does or the roles are not known', () => {
    const accounts = roles.map(({ id, number, name }) => ({ id, number, name }));
    expect(accountsWithRole(accounts, roles, ['bank']).map((a) => a.number)).toEqual(['1020', '1021']);
    expect(accountsWithRole(accounts, roles, ['owner_clearing', 'employee_clearing']).map((a) => a.number)).toEqual(['2100']);
    // No account carries the role yet: every account, so the refusal can say which role is missing.
    expect(accountsWithRole(accounts, roles, ['expense'])).toHaveLength(4);
    expect(accountsWithRole(accounts, null, ['bank'])).toHaveLength(4);
  });
});

