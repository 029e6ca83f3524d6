import { useId, useState } from 'react';
import { formatFieldValue, parseFieldText } from './workpaperLogic';

// An amount (CHF with up to two decimals, kept as minor units) or a count of
// whole months. While the field has the focus the text stays as typed; on
// leaving it the value is shown formatted again, unless the text was
// refused, whose message then stays below the field.

export interface WorkpaperAmountFieldProps {
  label: string;
  value: number | null;
  months?: boolean;
  disabled?: boolean;
  onChange: (value: number | null) => void;
}

export function WorkpaperAmountField({ label, value, months = false, disabled, onChange }: WorkpaperAmountFieldProps) {
  const [typed, setTyped] = useState<string | null>(null);
  const [error, setError] = useState('');
  const errorId = useId();
  const shown = typed ?? formatFieldValue(value, months);
  return (
    <div className="year-end-amount-field">
      <label className="field">
        {label}
        <input
          aria-label={label}
          type="text"
          inputMode={months ? 'numeric' : 'decimal'}
          value={shown}
          disabled={disabled}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          onFocus={() => setTyped(formatFieldValue(value, months))}
          onBlur={() => {
            if (!error) setTyped(null);
          }}
          onChange={(event) => {
            const text = event.target.value;
            setTyped(text);
            const parsed = parseFieldText(text, months);
            if (parsed.ok) {
              setError('');
              onChange(parsed.value);
            } else {
              setError(parsed.error);
              onChange(null);
            }
          }}
        />
      </label>
      {error ? (
        <small id={errorId} role="alert" className="year-end-field-error">
          {error}
        </small>
      ) : null}
    </div>
  );
}
