import { useRef, useState } from 'react';
import { Modal, Notice, focusUntouchedSince } from '../kit';
import { errorText } from '../errorText';

export interface SupplierManagementRow {
  contactId: string;
  displayName: string;
  archivedAt: string | null;
  archivedBy?: string | null;
  inUse: boolean;
}

export interface SupplierManagementProps {
  rows: unknown;
  onRename: (contactId: string, displayName: string) => Promise<unknown>;
  onArchive: (contactId: string) => Promise<unknown>;
  onDelete: (contactId: string) => Promise<unknown>;
  /** Present when new suppliers may be created here. */
  onCreate?: (displayName: string) => Promise<unknown>;
  onChanged?: () => Promise<void> | void;
  onClose: () => void;
}

function rowsOf(rows: unknown): SupplierManagementRow[] {
  return Array.isArray(rows) ? (rows as SupplierManagementRow[]) : [];
}

/** "Lieferanten verwalten": create, rename, archive, and delete suppliers that nothing uses. */
export function SupplierManagement({ rows, onRename, onArchive, onDelete, onCreate, onChanged, onClose }: SupplierManagementProps) {
  const [editing, setEditing] = useState<{ contactId: string; name: string } | null>(null);
  const [newName, setNewName] = useState('');
  const nameField = useRef<HTMLInputElement>(null);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');

  const act = async (work: () => Promise<unknown>, success: string, fallback: string) => {
    setRunning(true);
    setError('');
    setNotice('');
    try {
      await work();
      await onChanged?.();
      setNotice(success);
      setEditing(null);
    } catch (failure) {
      setError(errorText(failure, fallback));
    } finally {
      setRunning(false);
    }
  };

  const list = rowsOf(rows);
  return (
    <Modal title="Lieferanten verwalten" onClose={running ? undefined : onClose} error={error}>
      {notice ? (
        <Notice kind="status">
          {notice}
        </Notice>
      ) : null}
      {onCreate ? (
        <form
          className="supplier-management-new"
          onSubmit={(event) => {
            event.preventDefault();
            const name = newName.trim();
            if (name === '') return;
            const origin = document.activeElement;
            void act(
              async () => {
                const created = (await onCreate(name)) as { displayName?: string } | null;
                // A name typed anew while this one was created stays.
                setNewName((typed) => (typed.trim() === name ? '' : typed));
                // The button is locked again with the name cleared: the focus
                // stays at the name for the next one, unless the user went on
                // to another control.
                if (focusUntouchedSince(origin)) nameField.current?.focus();
                return created;
              },
              `${name} wurde angelegt.`,
              'Lieferant konnte nicht angelegt werden.',
            );
          }}
        >
          <label className="field">
            <span>Neuer Lieferant</span>
            <input ref={nameField} placeholder="Firmenname" value={newName} onChange={(e) => setNewName(e.target.value)} />
          </label>
          <button type="submit" disabled={running || newName.trim() === ''}>
            + Neuer Lieferant
          </button>
        </form>
      ) : null}
      {list.length === 0 ? <p>Noch keine Lieferanten erfasst.</p> : null}
      <ul className="supplier-management-list">
        {list.map((row) => (
          <li key={row.contactId}>
            {editing?.contactId === row.contactId ? (
              <form
                onSubmit={(event) => {
                  event.preventDefault();
                  void act(
                    () => onRename(row.contactId, editing.name),
                    'Lieferant wurde umbenannt.',
                    'Lieferant konnte nicht umbenannt werden.',
                  );
                }}
              >
                <label className="field">
                  <span>Name von {row.displayName}</span>
                  <input value={editing.name} onChange={(e) => setEditing({ contactId: row.contactId, name: e.target.value })} />
                </label>
                <button type="submit" disabled={running || editing.name.trim() === ''}>
                  Speichern
                </button>
                <button type="button" onClick={() => setEditing(null)} disabled={running}>
                  Abbrechen
                </button>
              </form>
            ) : (
              <>
                <strong>{row.displayName}</strong>
                {row.archivedAt ? <small> · Archiviert</small> : null}
                <button
                  type="button"
                  disabled={running}
                  onClick={() => setEditing({ contactId: row.contactId, name: row.displayName })}
                  aria-label={`${row.displayName} umbenennen`}
                >
                  Umbenennen
                </button>
                {row.archivedAt ? null : (
                  <button
                    type="button"
                    disabled={running}
                    aria-label={`${row.displayName} archivieren`}
                    onClick={() =>
                      void act(() => onArchive(row.contactId), 'Lieferant wurde archiviert.', 'Lieferant konnte nicht archiviert werden.')
                    }
                  >
                    Archivieren
                  </button>
                )}
                {row.inUse ? null : (
                  <button
                    type="button"
                    disabled={running}
                    aria-label={`${row.displayName} löschen`}
                    onClick={() =>
                      void act(() => onDelete(row.contactId), 'Lieferant wurde gelöscht.', 'Lieferant konnte nicht gelöscht werden.')
                    }
                  >
                    Löschen
                  </button>
                )}
              </>
            )}
          </li>
        ))}
      </ul>
    </Modal>
  );
}
