import { useContext } from 'react';
import { AccountPicker } from '../kit';
import { RoleHintContext } from '../expenses/RoleHint';
import { ROLE_HINT_TEXTS, defaultBankOffered } from '../expenses/roleHints';
import { accountLabel } from './paymentForms';
import type { PickerAccount } from './paymentForms';

export interface AccountChoiceProps {
  label: string;
  accounts: PickerAccount[];
  selected: PickerAccount | undefined;
  onSelect: (accountId: string) => void;
  /** Accounts shown with `markText` behind their label (e.g. those with a clearing role). */
  markedIds?: ReadonlySet<string>;
  markText?: string;
}

/** One labelled account field: the kit's compact picker over bookable accounts. */
export function AccountChoice({ label, accounts, selected, onSelect, markedIds, markText }: AccountChoiceProps) {
  const shown = (a: PickerAccount) => (markText && markedIds?.has(a.id) ? `${accountLabel(a)} · ${markText}` : accountLabel(a));
  return (
    <div className="field">
      <span>{label}</span>
      <AccountPicker
        compact
        label={label}
        selectedLabel={selected ? shown(selected) : undefined}
        accounts={accounts.map((a) => ({
          number: a.number,
          name: a.name,
          label: shown(a),
          onSelect: () => onSelect(a.id),
        }))}
      />
    </div>
  );
}

export interface BankAccountChoiceProps {
  label: string;
  /** The dialog's bookable accounts; the choice narrows them to the ones the booking accepts. */
  accounts: PickerAccount[];
  selectedId: string;
  onSelect: (accountId: string) => void;
}

/**
 * The paying (or receiving) account of a payment, refund or reimbursement:
 * only the year's default bank account is offered, as only it is accepted,
 * with the reason beside the picker and, when no default bank is set, the
 * way to where it is set.
 */
export function BankAccountChoice({ label, accounts, selectedId, onSelect }: BankAccountChoiceProps) {
  const { roles, onOpenChartSettings } = useContext(RoleHintContext);
  const { offered, hint, missing } = defaultBankOffered(accounts, roles);
  return (
    <>
      <AccountChoice label={label} accounts={offered} selected={offered.find((a) => a.id === selectedId)} onSelect={onSelect} />
      {hint ? (
        <div className={missing ? 'role-hint expense-picker-hint' : 'expense-picker-hint'} role="note" aria-label={`${label}: Auswahl`}>
          <p>{hint}</p>
          {missing && onOpenChartSettings ? (
            <button type="button" className="role-hint-link" onClick={onOpenChartSettings}>
              {ROLE_HINT_TEXTS.link}
            </button>
          ) : null}
        </div>
      ) : null}
    </>
  );
}

/** The selected account of a bank choice: only one the choice offers counts. */
export function useBankSelection<T extends { id: string }>(accounts: readonly T[], selectedId: string): T | undefined {
  const { roles } = useContext(RoleHintContext);
  return defaultBankOffered(accounts, roles).offered.find((a) => a.id === selectedId);
}
