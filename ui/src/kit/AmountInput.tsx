import { useId } from 'react';
import type { InputHTMLAttributes } from 'react';
import { amountFieldError } from './money';

export interface AmountInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'> {
  value: string;
  onChange: (text: string) => void;
  /** The field's label: its name, so the hint beside it does not become part of it. */
  label?: string;
}

/**
 * An amount field that says beside itself, while the user types, what is
 * wrong with the amount (its form, or that it must be above 0); an empty
 * field says nothing until the dialog asks for it. A refusal of the dialog's
 * own (an amount above what is still open) marks it invalid as well.
 */
export function AmountInput({ value, onChange, label, inputMode = 'decimal', ...rest }: AmountInputProps) {
  const hintId = useId();
  const hint = amountFieldError(value);
  return (
    <>
      <input
        {...rest}
        inputMode={inputMode}
        aria-label={rest['aria-label'] ?? label}
        value={value}
        aria-invalid={hint || rest['aria-invalid'] ? true : undefined}
        aria-describedby={hint ? hintId : rest['aria-describedby']}
        onChange={(event) => onChange(event.target.value)}
      />
      {hint ? (
        <small id={hintId} className="field-error" role="status">
          {hint}
        </small>
      ) : null}
    </>
  );
}
