export type AccountKind = 'asset' | 'liability' | 'equity' | 'revenue' | 'expense';

export interface ImpactAccount {
  accountId: string;
  kind: AccountKind | string;
  number: string;
  name: string;
}

export interface ImpactLine {
  accountId: string;
  amountMinor: number;
  direction: 'increase' | 'decrease';
  label: string;
}

/** How one side of a booking moves one account, or null for no usable amount. */
export function bookingImpactLine(
  account: ImpactAccount,
  side: 'debit' | 'credit',
  amountMinor: number | null | undefined,
): ImpactLine | null {
  if (typeof amountMinor !== 'number' || !Number.isSafeInteger(amountMinor) || amountMinor <= 0) {
    return null;
  }
  const debitNormal = account.kind === 'asset' || account.kind === 'expense';
  const increases = side === 'debit' ? debitNormal : !debitNormal;
  return {
    accountId: account.accountId,
    amountMinor,
    direction: increases ? 'increase' : 'decrease',
    label: `${increases ? 'Zunahme' : 'Abnahme'} ${account.number} – ${account.name}`,
  };
}
