import { AccountPicker } from '../kit';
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
