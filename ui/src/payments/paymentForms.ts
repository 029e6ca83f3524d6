import { minorToDecimalText } from '../kit';

/** An open item row of the worklist, as the payment dialog reads it. */
export interface OpenItemRow {
  openItemId: string;
  documentId?: string;
  supplierName?: string | null;
  invoiceNumber?: string | null;
  dueDate?: string | null;
  plannedPaymentDate?: string | null;
  totalMinor?: number | null;
  paidMinor?: number | null;
  openMinor: number;
  status?: string;
}

/** An account as the chart lists it. */
export interface PickerAccount {
  id: string;
  number: string;
  name: string;
  kind: string;
  isActive?: boolean;
  isDirectlyBookable?: boolean;
  isGroup?: boolean;
}

export const accountLabel = (account: Pick<PickerAccount, 'number' | 'name'>) => `${account.number} – ${account.name}`;

/** The accounts a booking may name: active, directly bookable, no group. */
export function bookableAccounts(accounts: unknown): PickerAccount[] {
  if (!Array.isArray(accounts)) return [];
  return (accounts as PickerAccount[]).filter(
    (a) => a && a.isActive !== false && a.isDirectlyBookable !== false && a.isGroup !== true,
  );
}

/** Already paid: the row's own figure, else what the total exceeds the open amount by. */
export function paidAmount(item: OpenItemRow): number {
  if (typeof item.paidMinor === 'number') return item.paidMinor;
  const total = typeof item.totalMinor === 'number' ? item.totalMinor : item.openMinor;
  return Math.max(0, total - item.openMinor);
}

/** The invoice amount: the row's total, else open plus paid. */
export function invoiceAmount(item: OpenItemRow): number {
  if (typeof item.totalMinor === 'number') return item.totalMinor;
  return item.openMinor + paidAmount(item);
}

/** The dialog's first values: planned date, else due date, else empty; the full open amount. */
export function paymentPrefill(item: OpenItemRow): { paymentDate: string; amount: string } {
  const amount = minorToDecimalText(item.openMinor);
  return {
    paymentDate: item.plannedPaymentDate || item.dueDate || '',
    amount: amount.ok ? amount.value : '',
  };
}

/** A text trimmed, or undefined when blank (left out of the request). */
export function trimmedOrAbsent(text: string): string | undefined {
  const trimmed = text.trim();
  return trimmed === '' ? undefined : trimmed;
}

/**
 * The refusal of a form with required fields left empty: only the fields
 * that are missing, "A ist erforderlich." or "A, B und C sind erforderlich.";
 * null when none is missing.
 */
export function missingFieldsText(fields: ReadonlyArray<[label: string, missing: boolean]>): string | null {
  const missing = fields.filter(([, empty]) => empty).map(([label]) => label);
  if (missing.length === 0) return null;
  if (missing.length === 1) return `${missing[0]} ist erforderlich.`;
  return `${missing.slice(0, -1).join(', ')} und ${missing[missing.length - 1]} sind erforderlich.`;
}
