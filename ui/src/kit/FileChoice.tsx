import { useRef } from 'react';
import type { InputHTMLAttributes } from 'react';

/**
 * A file choice with a German button. The browser's own file button names
 * itself in the browser's language ("Choose Files", "No file chosen"), so
 * the input stays for its label and its files but is hidden, and a button of
 * ours opens it.
 */
export function FileChoice(props: Omit<InputHTMLAttributes<HTMLInputElement>, 'type'>) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <span className="ui-file-choice">
      <input {...props} ref={input} type="file" className="visually-hidden" tabIndex={-1} />
      <button type="button" disabled={props.disabled} onClick={() => input.current?.click()}>
        {props.multiple ? 'Dateien auswählen' : 'Datei auswählen'}
      </button>
    </span>
  );
}
