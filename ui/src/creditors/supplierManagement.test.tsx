import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SupplierManagement } from './SupplierManagement';

afterEach(cleanup);

const rows = [
  { contactId: 's1', displayName: 'Alpha AG', archivedAt: null, inUse: true },
  { contactId: 's2', displayName: 'Beta GmbH', archivedAt: '1', inUse: false },
];

describe('SupplierManagement', () => {
  it('offers deletion only for unused suppliers and archiving only for active ones, and renames', async () => {
    const onRename = vi.fn().mockResolvedValue({});
    const onChanged = vi.fn().mockResolvedValue(undefined);
    const onDelete = vi.fn().mockRejectedValue('Verwendete Lieferanten können nicht gelöscht werden.');
    render(
      <SupplierManagement rows={rows} onRename={onRename} onArchive={vi.fn()} onDelete={onDelete} onChanged={onChanged} onClose={vi.fn()} />,
    );
    expect(screen.queryByRole('button', { name: 'Alpha AG löschen' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Alpha AG archivieren' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Beta GmbH archivieren' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Beta GmbH löschen' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Verwendete Lieferanten können nicht gelöscht werden.'));
    fireEvent.click(screen.getByRole('button', { name: 'Alpha AG umbenennen' }));
    fireEvent.change(screen.getByLabelText('Name von Alpha AG'), { target: { value: 'Alpha Holding AG' } });
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    expect(await screen.findByText('Lieferant wurde umbenannt.')).toBeTruthy();
    expect(onRename).toHaveBeenCalledWith('s1', 'Alpha Holding AG');
    expect(onChanged).toHaveBeenCalled();
  });

  it('creates a supplier with the trimmed name and offers nothing without a name', async () => {
    const onCreate = vi.fn().mockRejectedValueOnce({}).mockResolvedValue({ contactId: 's9', displayName: 'Neu AG' });
    const onChanged = vi.fn();
    render(<SupplierManagement rows={[]} onRename={vi.fn()} onArchive={vi.fn()} onDelete={vi.fn()} onCreate={onCreate} onChanged={onChanged} onClose={vi.fn()} />);
    const button = screen.getByRole('button', { name: '+ Neuer Lieferant' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Neuer Lieferant'), { target: { value: '  Neu AG ' } });
    fireEvent.click(button);
    expect((await screen.findByRole('alert')).textContent).toBe('Lieferant konnte nicht angelegt werden.');
    fireEvent.click(button);
    expect(await screen.findByText('Neu AG wurde angelegt.')).toBeTruthy();
    expect(onCreate).toHaveBeenLastCalledWith('Neu AG');
    expect(onChanged).toHaveBeenCalledTimes(1);
    expect((screen.getByLabelText('Neuer Lieferant') as HTMLInputElement).value).toBe('');
  });
});
