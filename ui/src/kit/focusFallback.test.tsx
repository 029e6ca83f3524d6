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

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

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
});
