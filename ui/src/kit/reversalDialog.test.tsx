import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ReversalDialog } from './ReversalDialog';
import { counterBookingDate, localDateText, reversalDate, utcDateText, yearEndOf } from './today';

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
        today="2026-12-28"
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

  it('names a date held within the original\'s year, and a refusal said before a reason is typed', () => {
    const onConfirm = vi.fn();
    const { rerender } = render(
      <ReversalDialog
        title="Storno buchen"
        subject={[]}
        counterEntryDate="2025-12-31"
        today="2026-02-10"
        confirmLabel="Storno buchen"
        running={false}
        onConfirm={onConfirm}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByText('31.12.2025 (letzter Tag des Geschäftsjahres)')).toBeTruthy();
    rerender(
      <ReversalDialog
        title="Storno buchen"
        subject={[]}
        counterEntryDate="2027-01-15"
        today="2026-12-29"
        refusal="Das Geschäftsjahr dieser Buchung ist nicht mehr offen; sie kann nicht mehr storniert werden."
        confirmLabel="Storno buchen"
        running={false}
        onConfirm={onConfirm}
        onClose={vi.fn()}
      />,
    );
    expect(screen.getByText('15.01.2027 (Datum der ursprünglichen Buchung)')).toBeTruthy();
    expect(screen.getByText(/nicht mehr offen/)).toBeTruthy();
    const reason = screen.getByLabelText('Stornogrund');
    fireEvent.change(reason, { target: { value: 'Doppelt' } });
    expect((screen.getByRole('button', { name: 'Storno buchen' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(reason.closest('form')!);
    expect(onConfirm).not.toHaveBeenCalled();
  });
});

describe('the date of a counter-booking', () => {
  const years = [
    { startsOn: '2026-01-01', endsOn: '2026-12-31' },
    { startsOn: '2027-01-01', endsOn: '2027-12-31' },
  ];
  it.each([
    // today, original, expected
    ['2026-06-15', '2026-03-05', '2026-06-15'], // the usual case: today
    ['2027-02-10', '2026-03-05', '2026-12-31'], // a year closed after its end: its last day
    ['2026-12-29', '2027-01-15', '2027-01-15'], // a year opened early: the entry's own date
    ['2026-12-29', '2026-03-05', '2026-12-29'], // the older year's entry while the next is open: today
    ['2026-03-05', '2026-03-05', '2026-03-05'],
  ])('today %s, original %s: %s', (today, original, expected) => {
    expect(counterBookingDate(original, years, today)).toBe(expected);
    expect(reversalDate(today, original, yearEndOf(years, original))).toBe(expected);
  });

  it('holds today by the original alone where its year is not known', () => {
    expect(yearEndOf(years, '2025-06-01')).toBeNull();
    expect(counterBookingDate('2025-06-01', years, '2026-02-01')).toBe('2026-02-01');
    expect(counterBookingDate('2025-06-01', undefined, '2025-05-01')).toBe('2025-06-01');
  });

  it('counts today by local time or by UTC', () => {
    // 00:30 in Zurich on 1 January is still 31 December in UTC.
    const justAfterMidnight = new Date(Date.UTC(2026, 11, 31, 23, 30));
    expect(utcDateText(justAfterMidnight)).toBe('2026-12-31');
    expect(localDateText(new Date(2027, 0, 1, 0, 30))).toBe('2027-01-01');
  });
});
