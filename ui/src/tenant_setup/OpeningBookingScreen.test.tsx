import { stub } from '../testStub';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OpeningBookingScreen } from './OpeningBookingScreen';

afterEach(cleanup);
// Loaded machines answer late; the waits are for effects, not for speed.

const ACCOUNTS = [
  { id: 'a-1000', number: '1000', name: 'Kasse', isActive: true, isDirectlyBookable: true },
  { id: 'a-1020', number: '1020', name: 'Bank', isActive: true, isDirectlyBookable: true },
  { id: 'a-2800', number: '2800', name: 'Eigenkapital', isActive: true, isDirectlyBookable: true },
  { id: 'a-old', number: '1999', name: 'Alt', isActive: false, isDirectlyBookable: true },
];

function repository(complete: () => Promise<unknown> = async () => ({ id: 'e1' })) {
  return { getAccounts: vi.fn(async () => ACCOUNTS), completeOpeningBookingSetup: vi.fn(complete) };
}

function fill(label: string, value: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

describe('OpeningBookingScreen', () => {
  it('offers the balance-sheet accounts only and says why', async () => {
    const withKinds = [
      { id: 'a-1000', number: '1000', name: 'Kasse', kind: 'asset' },
      { id: 'a-2000', number: '2000', name: 'Kreditoren', kind: 'liability' },
      { id: 'a-2800', number: '2800', name: 'Eigenkapital', kind: 'equity' },
      { id: 'a-3000', number: '3000', name: 'Warenertrag', kind: 'revenue' },
      { id: 'a-4000', number: '4000', name: 'Materialaufwand', kind: 'expense' },
    ];
    const repo = { getAccounts: vi.fn(async () => withKinds), completeOpeningBookingSetup: vi.fn() };
    render(<OpeningBookingScreen repository={stub(repo)} onComplete={vi.fn()} />);
    await screen.findAllByRole('option', { name: '1000 Kasse' });
    const offered = Array.from((screen.getByLabelText('Konto 1') as HTMLSelectElement).options).map((o) => o.textContent);
    expect(offered).toEqual(['Konto wählen', '1000 Kasse', '2000 Kreditoren', '2800 Eigenkapital']);
    expect(screen.getByText(/Angeboten werden die Bilanzkonten/)).toBeTruthy();
  });

  it('submits only balanced lines, as minor units, then completes', async () => {
    const repo = repository();
    const onComplete = vi.fn(async () => undefined);
    render(<OpeningBookingScreen repository={stub(repo)} onComplete={onComplete} />);
    await screen.findAllByRole('option', { name: '1000 Kasse' });
    expect(screen.queryAllByRole('option', { name: '1999 Alt' })).toHaveLength(0);
    const submit = screen.getByRole('button', { name: 'Eröffnungsbuchung erfassen' });
    expect(submit).toHaveProperty('disabled', true);

    fill('Konto 1', 'a-1000');
    fill('Soll 1', "1'000.50");
    fill('Konto 2', 'a-2800');
    fill('Haben 2', '900');
    expect(submit).toHaveProperty('disabled', true);
    expect(screen.getByTestId('difference').textContent).toContain('100.50');

    fireEvent.click(screen.getByRole('button', { name: 'Zeile hinzufügen' }));
    fill('Konto 3', 'a-1020');
    // An account without amount keeps it unbalanced; a line with both sides is refused.
    fill('Haben 3', '100.5');
    fill('Soll 3', '1');
    expect(submit).toHaveProperty('disabled', true);
    fill('Soll 3', '');
    expect(submit).toHaveProperty('disabled', false);

    fireEvent.click(submit);
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(repo.completeOpeningBookingSetup).toHaveBeenCalledWith([
      { accountId: 'a-1000', debitMinor: 100050, creditMinor: 0 },
      { accountId: 'a-2800', debitMinor: 0, creditMinor: 90000 },
      { accountId: 'a-1020', debitMinor: 0, creditMinor: 10050 },
    ]);
  });

  it('keeps submit disabled for an unreadable amount or a line without account', async () => {
    render(<OpeningBookingScreen repository={stub(repository())} onComplete={vi.fn()} />);
    await screen.findAllByRole('option', { name: '1000 Kasse' });
    const submit = screen.getByRole('button', { name: 'Eröffnungsbuchung erfassen' });
    fill('Soll 1', '500');
    fill('Konto 2', 'a-2800');
    fill('Haben 2', '500');
    expect(submit).toHaveProperty('disabled', true);
    // The totals match; the screen says why it still cannot be booked.
    const hint = 'Jede Zeile mit Betrag braucht ein Konto und einen Betrag entweder im Soll oder im Haben.';
    expect(screen.getByRole('status').textContent).toBe(hint);
    fill('Konto 1', 'a-1000');
    expect(submit).toHaveProperty('disabled', false);
    expect(screen.queryByText(hint)).toBeNull();
    fill('Haben 1', '20');
    expect(screen.getByRole('status').textContent).toBe(hint);
    fill('Haben 1', '');
    fill('Soll 1', '5,000.00');
    expect(submit).toHaveProperty('disabled', true);
  });

  it('names an unreadable amount under its own field', async () => {
    render(<OpeningBookingScreen repository={stub(repository())} onComplete={vi.fn()} />);
    await screen.findAllByRole('option', { name: '1000 Kasse' });
    fill('Haben 2', '12x');
    const field = screen.getByLabelText('Haben 2');
    expect(field.getAttribute('aria-invalid')).toBe('true');
    const hint = document.getElementById(field.getAttribute('aria-describedby') ?? '');
    expect(hint?.textContent).toContain('Betrag muss als positiver CHF-Betrag');
    expect(field.closest('td')?.contains(hint ?? null)).toBe(true);
    fill('Haben 2', '12');
    expect(screen.getByLabelText('Haben 2').getAttribute('aria-invalid')).toBeNull();
    expect(screen.queryByText(/Betrag muss als positiver CHF-Betrag/)).toBeNull();
  });

  it('shows the refusal of the back end and does not complete', async () => {
    const repo = repository(async () => {
      throw 'Für diesen Mandanten ist keine Eröffnungsbuchung offen.';
    });
    const onComplete = vi.fn();
    render(<OpeningBookingScreen repository={stub(repo)} onComplete={onComplete} />);
    await screen.findAllByRole('option', { name: '1000 Kasse' });
    fill('Konto 1', 'a-1000');
    fill('Soll 1', '10');
    fill('Konto 2', 'a-2800');
    fill('Haben 2', '10');
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbuchung erfassen' }));
    const refusal = await screen.findByRole('alert');
    expect(refusal.textContent).toBe('Für diesen Mandanten ist keine Eröffnungsbuchung offen.');
    expect(refusal.className).toBe('desktop-notice is-error');
    expect(onComplete).not.toHaveBeenCalled();
  });
});

describe('OpeningBookingScreen of a cash book', () => {
  it('stores the cash on hand as the cash book opening balance, then completes', async () => {
    const repo = { ...repository(), setCashBookOpeningBalance: vi.fn(async () => null) };
    const onComplete = vi.fn(async () => undefined);
    render(<OpeningBookingScreen repository={stub(repo)} onComplete={onComplete} accountingMethod="cash_book" />);
    expect(screen.getByRole('form', { name: 'Eröffnungsbestand der Kasse' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Eröffnungsbuchung erfassen' })).toBeNull();
    fill('Eröffnungsbestand (CHF)', '12.5x');
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand erfassen' }));
    await screen.findByRole('alert');
    expect(repo.setCashBookOpeningBalance).not.toHaveBeenCalled();
    fill('Eröffnungsbestand (CHF)', "1'250.50");
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand erfassen' }));
    await waitFor(() => expect(onComplete).toHaveBeenCalledTimes(1));
    expect(repo.setCashBookOpeningBalance).toHaveBeenCalledWith(125050);
    expect(repo.completeOpeningBookingSetup).not.toHaveBeenCalled();
  });

  it('shows a refusal of the back end and stays open', async () => {
    const repo = {
      ...repository(),
      setCashBookOpeningBalance: vi.fn(async () => Promise.reject('Für diese Aktion fehlt die Prüfberechtigung.')),
    };
    const onComplete = vi.fn(async () => undefined);
    render(<OpeningBookingScreen repository={stub(repo)} onComplete={onComplete} accountingMethod="cash_book" />);
    fill('Eröffnungsbestand (CHF)', '0');
    fireEvent.click(screen.getByRole('button', { name: 'Eröffnungsbestand erfassen' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Für diese Aktion fehlt die Prüfberechtigung.');
    expect(onComplete).not.toHaveBeenCalled();
  });
});

