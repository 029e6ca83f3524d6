import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ReversalDialog } from './ReversalDialog';
import { localDateText } from './today';

afterEach(cleanup);

describe('ReversalDialog', () => {
  it('names what it reverses and the counter-entry date, submits with Enter only once a reason is typed', () => {
    const onConfirm = vi.fn();
    const onClose = vi.fn();
    render(
      <ReversalDialog
        title="Zahlung stornieren"
        subject={[
          { label: 'Zahlung', value: 'Z-1' },
          { label: 'Betrag', value: 'CHF 50.00' },
        ]}
        counterEntryDate="2026-12-28"
        confirmLabel="Zahlung stornieren"
        running={false}
        onConfirm={onConfirm}
        onClose={onClose}
      />,
    );
    expect(screen.getByText('Z-1')).toBeTruthy();
    expect(screen.getByText('28.12.2026 (heute)')).toBeTruthy();
    const confirm = screen.getByRole('button', { name: 'Zahlung stornieren' }) as HTMLButtonElement;
    expect(confirm.disabled).toBe(true);
    const reason = screen.getByLabelText('Stornogrund');
    fireEvent.change(reason, { target: { value: '   ' } });
    fireEvent.submit(reason.closest('form')!);
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(reason, { target: { value: '  Doppelt erfasst ' } });
    expect(confirm.disabled).toBe(false);
    fireEvent.submit(reason.closest('form')!);
    expect(onConfirm).toHaveBeenCalledWith('Doppelt erfasst');
    fireEvent.click(screen.getByRole('button', { name: 'Abbrechen' }));
    expect(onClose).toHaveBeenCalled();
  });

  it('waits while it runs and shows its refusal', () => {
    render(
      <ReversalDialog title="Beleg stornieren" subject={[]} confirmLabel="Stornieren" running error="Dieser Beleg kann nicht storniert werden." onConfirm={vi.fn()} onClose={vi.fn()} />,
    );
    expect(screen.getByRole('alert').textContent).toBe('Dieser Beleg kann nicht storniert werden.');
    expect((screen.getByRole('button', { name: 'Wird storniert …' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Abbrechen' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(/\(heute\)$/).textContent).toContain(localDateText().slice(0, 4));
  });
});
