import { AccountPicker } from '../kit';
import { accountLabel } from './paymentForms';
import type { PickerAccount } from './paymentForms';

export interface AccountChoiceProps {
  label: string;
  accounts: PickerAccount[];
  selected: PickerAccount | undefined;
  onSelect: (accountId: string) => void;
}

/** One labelled account field: the kit's compact picker over bookable accounts. */
export function AccountChoice({ label, accounts, selected, onSelect }: AccountChoiceProps) {
  return (
    <div className="field">
      <span>{label}</span>
      <AccountPicker
        compact
        label={label}
        selectedLabel={selected ? accountLabel(selected) : undefined}
        accounts={accounts.map((a) => ({
          number: a.number,
          name: a.name,
          label: accountLabel(a),
          onSelect: () => onSelect(a.id),
        }))}
      />
    </div>
  );
}
