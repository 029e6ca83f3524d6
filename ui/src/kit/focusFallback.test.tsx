import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal } from './Modal';
import { useFocusFallback } from './useFocusFallback';

afterEach(cleanup);

// A control whose action takes it away (removed), or locks it (locked), while it has the focus.
function Vanishing({ how }: { how: 'removed' | 'locked' }) {
  const [done, setDone] = useState(false);
  if (how === 'removed' && done) return <p>Storniert.</p>;
  return (
    <button type="button" disabled={done} onClick={() => setDone(true)}>
      Stornieren
    </button>
  );
}

function List() {
  const panel = useRef<HTMLElement>(null);
  useFocusFallback(panel);
  return (
    <section ref={panel} aria-label="Ausgaben">
      <Vanishing how="removed" />
    </section>
  );
}

// The keepers look a task after a focus change or a mutation; two turns of the timer queue let them.
const settle = () =>
  act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    await new Promise((resolve) => setTimeout(resolve, 0));
  });

describe('the focus never falls to the page body', () => {
  it('a dialog takes it back from a control that went away under it, and Escape still closes', async () => {
    const onClose = vi.fn();
    render(
      <Modal title="Ausgabe – Details" onClose={onClose}>
        <Vanishing how="removed" />
      </Modal>,
    );
    const button = screen.getByRole('button', { name: 'Stornieren' });
    button.focus();
    fireEvent.click(button);
    await settle();
    const dialog = screen.getByRole('dialog', { name: 'Ausgabe – Details' });
    expect(document.activeElement).toBe(dialog);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a list takes it back when the row control that had it goes away', async () => {
    render(<List />);
    const button = screen.getByRole('button', { name: 'Stornieren' });
    button.focus();
    fireEvent.click(button);
    await settle();
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'Ausgaben' }));
  });

  // Between the old field's focusout and the new field's focus the browser
  // leaves the focus on the body, and microtasks run in that gap; the
  // keepers must leave a move the user began alone.
  it.each([
    ['a dialog', 'dialog'],
    ['a list', 'list'],
  ])('%s leaves a focus move begun by the user where the user put it', async (_case, where) => {
    const Fields = () => (
      <>
        <input aria-label="Rechnungsnummer" />
        <input aria-label="Betrag (CHF)" />
      </>
    );
    function Region() {
      const panel = useRef<HTMLElement>(null);
      useFocusFallback(panel);
      return (
        <section ref={panel} aria-label="Ausgaben">
          <Fields />
        </section>
      );
    }
    render(
      where === 'dialog' ? (
        <Modal title="Neue Lieferantenrechnung" onClose={() => undefined}>
          <Fields />
        </Modal>
      ) : (
        <Region />
      ),
    );
    const first = screen.getByRole('textbox', { name: 'Rechnungsnummer' });
    const second = screen.getByRole('textbox', { name: 'Betrag (CHF)' });
    first.focus();
    first.blur();
    expect(document.activeElement).toBe(document.body);
    await Promise.resolve();
    await Promise.resolve();
    // The browser has not yet focused the new field: nothing may have taken the focus in between.
    expect(document.activeElement).toBe(document.body);
    second.focus();
    await settle();
    expect(document.activeElement).toBe(second);
  });

  it('a list leaves the focus alone once the user pressed outside it', async () => {
    render(
      <>
        <List />
        <p>Text ohne Bedienelement</p>
      </>,
    );
    const button = screen.getByRole('button', { name: 'Stornieren' });
    button.focus();
    fireEvent.pointerDown(screen.getByText('Text ohne Bedienelement'));
    button.blur();
    fireEvent.click(button);
    await settle();
    expect(document.activeElement).toBe(document.body);
  });
});
